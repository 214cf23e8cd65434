// libsndfile reading and atomic writing of the renderer's audio files.
#include "tools/render/audio_files.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Kept in a fixed buffer so that a signal handler can read it without touching the heap.
char inProgress[4096] = {};

std::string lowerExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

const char* outputFileInProgress() { return inProgress; }

AudioInput readAudioInput(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        // libsndfile does not tell a missing file from a corrupt one; errno still does.
        if (access(path.c_str(), R_OK) != 0) throw AudioFileError(std::strerror(errno));
        throw AudioFileError(std::string("not an audio file libsndfile can read (") + sf_strerror(nullptr) + ")");
    }
    AudioInput input;
    input.sampleRate = info.samplerate;
    input.channels = info.channels;
    if (info.channels < 1 || info.samplerate <= 0 || info.frames < 0) {
        sf_close(file);
        throw AudioFileError("corrupt audio file (no channels or no sample rate)");
    }
    std::vector<float> block(static_cast<std::size_t>(4096) * static_cast<std::size_t>(info.channels));
    for (;;) {
        const sf_count_t got = sf_readf_float(file, block.data(), 4096);
        if (got <= 0) break;
        for (sf_count_t i = 0; i < got; ++i) {
            const float* frame = block.data() + i * info.channels;
            input.left.push_back(frame[0]);
            input.right.push_back(info.channels > 1 ? frame[1] : frame[0]);
        }
    }
    const int error = sf_error(file);
    sf_close(file);
    if (error != SF_ERR_NO_ERROR) throw AudioFileError(std::string("corrupt audio file (") + sf_error_number(error) + ")");
    return input;
}

OutputFormat outputFormatFor(const std::string& path, int bits) {
    const std::string ext = lowerExtension(path);
    if (ext == "wav") {
        if (bits != 0 && bits != 16 && bits != 24 && bits != 32)
            throw AudioFileError("WAV files are written with 16, 24 or 32 (float) bits, not " + std::to_string(bits));
        return OutputFormat::Wav;
    }
    if (ext == "flac") {
        if (bits != 0 && bits != 16 && bits != 24)
            throw AudioFileError("FLAC files are written with 16 or 24 bits, not " + std::to_string(bits));
        return OutputFormat::Flac;
    }
    throw AudioFileError("unknown output format (the name must end in .wav or .flac)");
}

int defaultBits(OutputFormat format) { return format == OutputFormat::Wav ? 32 : 24; }

OutputFile::OutputFile(const std::string& path, OutputFormat format, int bits, int sampleRate) : finalPath(path) {
    if (bits == 0) bits = defaultBits(format);
    int subtype = SF_FORMAT_PCM_24;
    if (bits == 16) subtype = SF_FORMAT_PCM_16;
    if (bits == 32) subtype = SF_FORMAT_FLOAT;
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = (format == OutputFormat::Wav ? SF_FORMAT_WAV : SF_FORMAT_FLAC) | subtype;
    if (!sf_format_check(&info)) throw AudioFileError("libsndfile cannot write this format");

    // Beside the final name, so that the rename stays on one file system.
    std::string pattern = path + ".partial-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    const int fd = mkstemp(name.data());
    if (fd < 0) throw AudioFileError(std::string("cannot write (") + std::strerror(errno) + ")");
    temporaryPath = name.data();
    std::snprintf(inProgress, sizeof(inProgress), "%s", temporaryPath.c_str());
    // close_desc: libsndfile closes the descriptor with the file.
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!file) {
        close(fd);
        unlink(temporaryPath.c_str());
        inProgress[0] = 0;
        throw AudioFileError(std::string("cannot write (") + sf_strerror(nullptr) + ")");
    }
    handle = file;
    // The peak chunk carries the time of writing: without it, the same song renders to the same
    // bytes every time, and two renders can be compared as files.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    if (bits != 32) {
        // Full-scale floats map to the integer range without wrapping.
        sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }
}

OutputFile::~OutputFile() {
    if (handle) sf_close(static_cast<SNDFILE*>(handle));
    if (!committed && !temporaryPath.empty()) unlink(temporaryPath.c_str());
    inProgress[0] = 0;
}

void OutputFile::write(const float* left, const float* right, int32_t frames) {
    interleaved.resize(static_cast<std::size_t>(frames) * 2);
    for (int32_t i = 0; i < frames; ++i) {
        interleaved[2 * static_cast<std::size_t>(i)] = left[i];
        interleaved[2 * static_cast<std::size_t>(i) + 1] = right[i];
    }
    SNDFILE* file = static_cast<SNDFILE*>(handle);
    if (sf_writef_float(file, interleaved.data(), frames) != frames)
        throw AudioFileError(std::string("cannot write (") + sf_strerror(file) + ")");
}

void OutputFile::commit() {
    SNDFILE* file = static_cast<SNDFILE*>(handle);
    handle = nullptr;
    sf_write_sync(file);
    if (sf_close(file) != 0) throw AudioFileError("cannot write (closing the file failed)");
    // mkstemp makes the file private; give it the permissions of a normally created file.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(temporaryPath.c_str(), 0666 & ~mask);
    if (std::rename(temporaryPath.c_str(), finalPath.c_str()) != 0)
        throw AudioFileError(std::string("cannot write (") + std::strerror(errno) + ")");
    committed = true;
    inProgress[0] = 0;
}
