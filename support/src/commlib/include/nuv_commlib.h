#ifndef NUV_COMMLIB_H_
#define NUV_COMMLIB_H_

/* Everything libnuv_commlib offers. */

#include "commlib_base64.h"
#include "commlib_crc.h"
#include "commlib_dlink.h"
#include "commlib_hash.h"
#include "commlib_ini.h"
#include "commlib_ip_parse.h"
#include "commlib_md5.h"
#include "commlib_slink.h"

#endif
