#ifndef OSAK_HOST_FILE_GATE_H_
#define OSAK_HOST_FILE_GATE_H_

/* A reader thread of OSAK_HostFileRead calls the gate, when one is set, before it looks at its
 * file: the library's own tests hold it there as a mount that does not answer would. Not
 * exported. */
typedef void (*OsakHostFileGate)(const char *pcPath);

/* Sets the gate, or none for null. */
void osak_SetHostFileGate(OsakHostFileGate pfnGate);

#endif
