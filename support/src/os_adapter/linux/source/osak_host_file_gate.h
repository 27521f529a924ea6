#ifndef OSAK_HOST_FILE_GATE_H_
#define OSAK_HOST_FILE_GATE_H_

#include <stdint.h>

/* A thread of OSAK_HostFileRead or OSAK_HostFileWrite calls the gate, when one is set, before
 * it looks at its file: the library's own tests hold it there as a mount that does not answer
 * would. Not exported. */
typedef void (*OsakHostFileGate)(const char *pcPath);

/* Sets the gate, or none for null. */
void osak_SetHostFileGate(OsakHostFileGate pfnGate);
/* Threads left with a file that has not answered, not yet ended. */
uint32_t osak_HostFileThreadsLeft(void);

#endif
