#ifndef OSAK_HOST_FILE_H_
#define OSAK_HOST_FILE_H_

/* Reading a file that a host or its configuration names (a start image, a picture), whole or
 * its head, into memory, without ever waiting on the file for long (writing one: below):
 * - only a regular file is read. The type is checked on the opened descriptor, which is opened
 *   with O_NONBLOCK (so that a pipe or a device never holds the open up) and made blocking
 *   again before the read; a path that names no regular file is not even opened;
 * - at most uiMaxBytes are read: a longer file is refused, or with OSAK_HOST_FILE_HEAD gives
 *   its first uiMaxBytes. A file whose size the kernel does not report (size 0: /proc) is read
 *   to its end as it gives its bytes, under the same bound; a file that gives fewer bytes than
 *   its reported size is refused (OSAK_HOST_FILE_READ_FAIL), never taken as whole;
 * - the open and the read run on a thread of their own, which the caller waits for at most
 *   uiWaitMs. A file that has not answered by then (a mount that hangs) is left to that
 *   thread: it ends when the file answers and frees what it read. While
 *   OSAK_HOST_FILE_MAX_LEFT such threads (reads and writes) wait on their files, a further
 *   read or write is refused at once. */

#include <stdint.h>

#include "osak_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What a host file read brought back. */
typedef struct tagOSAK_S_HostFile {
    uint8_t *pucData;     /* the bytes read, null when none; release with OSAK_HostFileFree */
    uint32_t uiLength;    /* bytes in pucData */
    uint64_t ullFileSize; /* the file's size when it was opened (also when it was too large);
                             for a file whose size is not reported, the bytes it gave, up to
                             the bound + 1 */
} OSAK_S_HostFile;

/* Results of OSAK_HostFileRead. */
#define OSAK_HOST_FILE_OK 0
#define OSAK_HOST_FILE_NO_FILE 1     /* it cannot be opened (missing, no permission) */
#define OSAK_HOST_FILE_NOT_REGULAR 2 /* a folder, a pipe, a device or a socket */
#define OSAK_HOST_FILE_TOO_LARGE 3   /* longer than the bound: nothing was read */
#define OSAK_HOST_FILE_READ_FAIL 4   /* a read failed, or the file ended early */
#define OSAK_HOST_FILE_TIMEOUT 5     /* no answer within the wait: left to its thread */
#define OSAK_HOST_FILE_BUSY 6        /* too many files that hang are still waited on */
#define OSAK_HOST_FILE_NO_MEMORY 7   /* no memory, or no thread for the read */
#define OSAK_HOST_FILE_PARAM 8       /* a null or empty path, or a null record or data */
#define OSAK_HOST_FILE_WRITE_FAIL 9  /* a write, the flush or the rename failed (storage full) */

/* With it a file longer than the bound gives its first uiMaxBytes instead of being refused. */
#define OSAK_HOST_FILE_HEAD 0x1u

/* Reader threads left with a file that hangs that may wait at a time. */
#define OSAK_HOST_FILE_MAX_LEFT 4u
/* The wait the layer's readers of start images and pictures give a file, in milliseconds. */
#define OSAK_HOST_FILE_WAIT_MS 500u
/* The wait the layer's writers of snapshots (up to 7.4 MB) and documents give a file, in
 * milliseconds: slow flash storage writes a snapshot in about a second. */
#define OSAK_HOST_FILE_WRITE_WAIT_MS 3000u

/* What OSAK_HostFileWriteEx could not keep of the file it replaced (the new file is the
 * caller's own where it may not give the old owner or group). */
#define OSAK_HOST_FILE_OWNER_NOT_KEPT 0x1u
#define OSAK_HOST_FILE_GROUP_NOT_KEPT 0x2u
#define OSAK_HOST_FILE_MODE_NOT_KEPT 0x4u

/* Reads the file at pcPath as said above into *pstFile (cleared first). OSAK_HOST_FILE_OK with
 * the bytes (none for an empty file), or one of the codes above with nothing to release. */
NUV_OSAK_API int OSAK_HostFileRead(const char *pcPath, uint32_t uiMaxBytes, uint32_t uiFlags,
                                   uint32_t uiWaitMs, OSAK_S_HostFile *pstFile);
/* Writes uiLength bytes (none: an empty file) to the file at pcPath, whole or not at all,
 * without waiting on it for long:
 * - only a regular file is written: a missing one is made (0666 less the umask), an existing
 *   one replaced, keeping its mode, its group where the caller may give it (as a member of
 *   the group may), and its owner where the caller may give that too; a link at the path has
 *   the file it names replaced, a link that names nothing is refused. A path that names
 *   anything else (a folder, a pipe, a device, a socket) is not even opened; an existing file
 *   is opened with O_NONBLOCK, without cutting it, to check that the caller may write it and
 *   that the descriptor is a regular file;
 * - the bytes go into a new file beside the target (".<name>.save-<pid>-<n>"), which is
 *   flushed to the storage (fsync) and then takes the target's place in one rename. A save
 *   that fails (storage full, an error of the device) or is given up leaves the target byte
 *   for byte as it was, or no file where there was none, and removes its new file. A save
 *   holds a lock on its new file until it is in place; one whose process died (SIGKILL) leaves
 *   it, and the next save of the same target removes every such file nobody holds a lock on
 *   (where the file system has no locks: whose pid no process has). A folder where the caller
 *   may write the file but not make one cannot take a save (NO_FILE); the replaced file is a
 *   new one, so other hard links to the old keep the old bytes;
 * - the work runs on a thread of its own, with a copy of the bytes, which the caller waits for
 *   at most uiWaitMs, under the same bound on threads left with files that do not answer as
 *   the reads. A file that has not answered by then is left to that thread, which writes
 *   nothing more once the file answers (only a rename already under way when the wait ended
 *   may still put the new file, whole, in place).
 * OSAK_HOST_FILE_OK once every byte is written, flushed and in place, else one of the codes
 * above (NO_FILE: it cannot be opened or made, e.g. no such folder or no permission). */
NUV_OSAK_API int OSAK_HostFileWrite(const char *pcPath, const void *pvData, uint32_t uiLength,
                                    uint32_t uiWaitMs);
/* OSAK_HostFileWrite that also tells, through puiNotKept (may be null; 0 unless the save
 * answered OSAK_HOST_FILE_OK), what of the replaced file's owner, group and mode the new file
 * could not keep: OSAK_HOST_FILE_*_NOT_KEPT flags, for the caller's log line. */
NUV_OSAK_API int OSAK_HostFileWriteEx(const char *pcPath, const void *pvData, uint32_t uiLength,
                                      uint32_t uiWaitMs, uint32_t *puiNotKept);
/* Releases the bytes of a read and clears the record; a null record does nothing. */
NUV_OSAK_API void OSAK_HostFileFree(OSAK_S_HostFile *pstFile);
/* A short text for a result, for log lines ("not a regular file"); "unknown" for any other
 * value. */
NUV_OSAK_API const char *OSAK_HostFileResultText(int iResult);

#ifdef __cplusplus
}
#endif

#endif
