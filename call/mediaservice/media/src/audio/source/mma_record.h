#ifndef MMA_RECORD_H_
#define MMA_RECORD_H_

// Channel recording in the engine: started and stopped by the device record's record-file
// switch and by the exported channel recording.

#include <stdint.h>

struct tagMMAINSTANCE;

// The engine's recording mode of a direction switch: 2 both sides (also for a switch naming
// neither), 1 the received side, 0 the sent side.
int32_t MMARecordMode(uint32_t uiSwitch);

// Starts recording the channel into the named file, or into the record callback when the
// name is null or empty; the codec name and rate give the file's format ("L8" at 8000 when
// either is missing). 0; 2 not initialised; 4 null instance, or no name and no record
// callback (the engine is not called); 1 engine failure.
uint32_t RecordWavfileStart(tagMMAINSTANCE *pstMma, const char *pszFileName, uint32_t uiSwitch,
                            const char *pszCodecName, uint32_t uiSampleRate);
// Stops the channel's recording. 0; 2; 4 null instance; 1 engine failure, whose engine code goes
// to *piEngineResult when it is given.
uint32_t RecordWavfileStop(tagMMAINSTANCE *pstMma, int32_t *piEngineResult = nullptr);
// Pauses (uiPause not 0) or resumes the channel's recording. 0; 2; 4 null instance; 1 engine
// failure.
uint32_t RecordWavfilePause(tagMMAINSTANCE *pstMma, uint32_t uiPause);

// A full close of a channel that records: the recording is stopped before the engine channel is
// deleted (a file the engine could not finish is told on the channel's callback, event 40).
void MMAStopRecordingAtClose(tagMMAINSTANCE *pstMma);

// The stop of the service: a microphone recording still running is stopped, and one whose file
// could not be finished is told to the global callback (event 40, the microphone's failure).
void MMAFinishMicRecording();

#endif
