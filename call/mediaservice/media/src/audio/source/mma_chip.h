#ifndef MMA_CHIP_H_
#define MMA_CHIP_H_

// Chip encryption: the outside library behind the engine's data hooks.

// The service's stop: unregisters the hooks and unloads the library when it is loaded.
void MMAChipEncryptExit();

#endif
