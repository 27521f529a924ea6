#ifndef NUV_SRTP_LIFE_H_
#define NUV_SRTP_LIFE_H_

/* libsrtp2's process-wide life, counted over every user in the process.
 *
 * srtp_init and srtp_shutdown act on state that libsrtp2 keeps once per process: a second
 * srtp_init while it runs answers 2 (srtp_err_status_bad_param) and leaves it running, and after
 * srtp_shutdown the sessions made before go on working while srtp_create refuses new ones with
 * 5 (srtp_err_status_init_fail) until the next srtp_init. The media libraries and the audio
 * engine take references here instead of calling srtp_init and srtp_shutdown themselves, and
 * make and free their sessions here; the count lives in this one shared library, which the
 * dynamic loader maps once per process whichever library (or program) brought it in.
 *
 * What the count does, whatever else in the process uses libsrtp2 directly (the host):
 * - libsrtp2 already running (an srtp_init answers 2) is used as it is, and is never shut down
 *   here: only a start made here is undone, by the last release, when no reference and no
 *   session made here is left.
 * - libsrtp2 shut down under running sessions is started again here for the next session.
 * srtp_init and srtp_shutdown must not run while another thread makes a session: the calls here
 * are serialised with each other, not with a direct call elsewhere. */

#define NUV_SRTP_LIFE_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* libsrtp2's own names (srtp_t is struct srtp_ctx_t_ *). */
struct srtp_ctx_t_;
struct srtp_policy_t;

/* Takes a reference, libsrtp2 running: 0, or srtp_init's status when libsrtp2 could not be
 * started (no reference is then held). */
NUV_SRTP_LIFE_API int nuv_srtp_acquire(void);
/* Gives one back; the last one shuts down a libsrtp2 started here. Without a reference held,
 * nothing. */
NUV_SRTP_LIFE_API void nuv_srtp_release(void);

/* srtp_create, holding a reference for the session's life; libsrtp2 is started first when it
 * is not running. 0, or libsrtp2's status (no session and no reference then). */
NUV_SRTP_LIFE_API int nuv_srtp_create(struct srtp_ctx_t_ **ppSession,
                                      const struct srtp_policy_t *pPolicy);
/* srtp_dealloc of a session nuv_srtp_create made, and its reference back. Null: nothing. */
NUV_SRTP_LIFE_API void nuv_srtp_dealloc(struct srtp_ctx_t_ *pSession);

#ifdef __cplusplus
}
#endif

#endif
