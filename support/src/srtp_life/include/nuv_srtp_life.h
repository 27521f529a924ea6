#ifndef NUV_SRTP_LIFE_H_
#define NUV_SRTP_LIFE_H_

/* libsrtp2's process-wide life, counted over every user in the process.
 *
 * srtp_init and srtp_shutdown act on state that libsrtp2 keeps once per process, and a second
 * srtp_init fails: each media library, the audio engine and anything else in the process that
 * uses libsrtp2 takes a reference here instead of calling them. The first reference runs
 * srtp_init, the last release srtp_shutdown, so no user shuts libsrtp2 down under another. The
 * count lives in this one shared library, which the dynamic loader maps once per process
 * whichever library (or program) brought it in. */

#define NUV_SRTP_LIFE_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Takes a reference: 0, or srtp_init's status when libsrtp2 could not be started (no reference
 * is then held). */
NUV_SRTP_LIFE_API int nuv_srtp_acquire(void);
/* Gives one back; the last one shuts libsrtp2 down. Without a reference held, nothing. */
NUV_SRTP_LIFE_API void nuv_srtp_release(void);

#ifdef __cplusplus
}
#endif

#endif
