#ifndef LOG_WRITE_GATE_H_
#define LOG_WRITE_GATE_H_

// The thread writing a log calls the gate, when one is set, before each write into its file,
// inside the time it counts as a file call: the library's own tests hold it there as storage
// that stops answering would (tests/logrid/seam). Not exported.
typedef void (*LogridWriteGate)(const char *path);

// Sets the gate, or none for null.
void logrid_SetWriteGate(LogridWriteGate gate);

// Sets the gate called when the storage took only part of a line, before the line is cut off
// or ended: the tests stop a writer there while another one writes the file.
void logrid_SetCutGate(LogridWriteGate gate);

// Makes every lock a writer takes on its file fail, as on a file system without open file
// description locks, or not (false).
void logrid_SetLocksRefused(bool refused);

#endif
