// Audio files through libsndfile: the optional input played into the plug-in, and the output.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class AudioFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AudioInput {
    std::vector<float> left, right;  // a mono file feeds both
    int sampleRate = 0;
    int channels = 0;
};

AudioInput readAudioInput(const std::string& path);

enum class OutputFormat { Wav, Flac };

// Picks the format from the file name; throws for an extension it cannot write or bits that
// do not suit it (WAV: 16, 24 or 32, where 32 is float; FLAC: 16 or 24).
OutputFormat outputFormatFor(const std::string& path, int bits);
int defaultBits(OutputFormat format);

// Writes into a temporary file beside the final name and renames it only in commit(), so a
// failed render never leaves a partial file under that name.
class OutputFile {
public:
    OutputFile(const std::string& path, OutputFormat format, int bits, int sampleRate);
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const float* left, const float* right, int32_t frames);
    void commit();

private:
    std::string finalPath;
    std::string temporaryPath;
    void* handle = nullptr;  // SNDFILE*
    std::vector<float> interleaved;
    bool committed = false;
};

// The temporary file being written, for a signal handler that must remove it; empty if none.
const char* outputFileInProgress();
