// The file of a recording, opened and written on a file thread of its own: the engine's tick
// hands it blocks of samples and never waits on the disk.
#ifndef ZEV_AUDIO_RECORD_FILE_H
#define ZEV_AUDIO_RECORD_FILE_H

#include <cstdint>
#include <memory>
#include <string>

namespace zev {

class RecordFile {
public:
    // Starts the file's thread, which opens the file (WavWriter::OpenRecording), and waits at
    // most kFileWaitMs for it. ZEV_OK, or ZEV_ERR_FILE when the file cannot be a recording (a
    // pipe, a device, a folder, no room for the header) or did not open in time; nothing this
    // start made of it is left then (a late open removes what it made), and a file that was
    // there is left as it was. An opened file is then either started (Start) or abandoned.
    static int32_t Open(const std::string &path, int32_t rate, int32_t bits,
                        std::unique_ptr<RecordFile> *pOut);
    // Finish(): the thread writes what is queued and the header, whenever the file answers.
    ~RecordFile();
    RecordFile(const RecordFile &) = delete;
    RecordFile &operator=(const RecordFile &) = delete;

    // Queues samples for the thread; takes only the file's own lock. A file that falls more than
    // kQueueSeconds behind loses what does not fit and counts as failed.
    void Write(const int16_t *pcm, size_t count);
    // A write failed (a full disk), or the thread fell too far behind.
    bool Failed() const;
    // Ends the recording: the thread writes what is queued and the header, and closes the file.
    // Waits at most kFileWaitMs: ZEV_OK when the file took everything and closed in time, else
    // ZEV_ERR_FILE (the thread still finishes the file).
    int32_t Close();
    // Ends it without waiting; the file is finished all the same.
    void Finish();
    // The engine took the recording: only now does a file that was there lose what it held.
    void Start();
    // Ends it and removes the file when its start made it: a start refused after the open. A
    // file that was there is left as it was.
    void Abandon();

    struct State;

private:
    explicit RecordFile(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace zev

#endif
