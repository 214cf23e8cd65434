// Subprocess, audio-file and reference-render helpers of the renderer's tests.
#include "tests/render/render_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// Reads from the descriptor's current position until end of file or a read error, so the caller
// has to rewind first.
std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof(buffer))) > 0) text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

}  // namespace

// Starts the renderer as a child process, waits for it to end and returns its exit code with all
// it wrote to both streams.
RunResult runRenderer(const std::vector<std::string>& args) {
    // Output goes to files, not pipes, so that a chatty child can never block on a full pipe.
    char outName[] = "/tmp/twx9-render-out-XXXXXX";
    char errName[] = "/tmp/twx9-render-err-XXXXXX";
    // mkstemp replaces the X's in the array with the name it chose, which the unlink calls at the
    // end need.
    const int outFd = mkstemp(outName);
    const int errFd = mkstemp(errName);
    RunResult result;
    const pid_t child = fork();
    if (child == 0) {
        dup2(outFd, STDOUT_FILENO);
        // As stderr is now a regular file and not a terminal, a test can also check that no
        // progress bar is drawn.
        dup2(errFd, STDERR_FILENO);
        std::vector<char*> argv;
        std::string program = TWX9_RENDER_PATH;
        argv.push_back(program.data());
        // execv takes pointers to writable characters, so the arguments are copied. All copies
        // exist before the first pointer is taken; a vector still growing could move its strings
        // and leave dangling pointers.
        std::vector<std::string> copies(args);
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit leaves without running the test process's exit
        // handlers or flushing its copied stdio buffers, and the caller sees exit code 127.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal gets 128 plus the signal number, as in a shell: a segmentation
    // fault (11) gives 139.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The child's descriptors share their file offset with these, so after its writes the offset
    // stands at the end and reading would give nothing.
    lseek(outFd, 0, SEEK_SET);
    lseek(errFd, 0, SEEK_SET);
    result.out = drain(outFd);
    result.err = drain(errFd);
    close(outFd);
    close(errFd);
    unlink(outName);
    unlink(errName);
    return result;
}

// On failure to open, the result keeps its defaults, with `ok` false and no audio.
StereoFile readStereo(const std::string& path) {
    StereoFile file;
    SF_INFO info{};
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
    if (!sf) return file;
    file.sampleRate = info.samplerate;
    file.channels = info.channels;
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_float(sf, interleaved.data(), info.frames);
    sf_close(sf);
    for (sf_count_t i = 0; i < got; ++i) {
        file.audio.left.push_back(interleaved[static_cast<std::size_t>(i * info.channels)]);
        // The comparison adds 1 for files with several channels and 0 for mono, so a mono file
        // gives the same samples on both sides.
        file.audio.right.push_back(interleaved[static_cast<std::size_t>(i * info.channels + (info.channels > 1))]);
    }
    // A file that holds fewer frames than its header announces keeps what was read but is not
    // `ok`.
    file.ok = got == info.frames;
    return file;
}

void writeMono(const std::string& path, const std::vector<float>& samples, int sampleRate) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    // Float samples are stored without rounding, so the renderer's input can equal the vector a
    // test passes to the test host.
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!sf) throw std::runtime_error("cannot write " + path);
    sf_writef_float(sf, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(sf);
}

// The events must be sorted by frame, since one index walks through them once. Those at or after
// `frames` are not sent.
Block renderWithTestHost(const std::vector<TimedMidi>& events, int64_t frames, float sampleRate,
                         const std::vector<float>* input, const std::function<void(TestHost&)>& setup) {
    TestHost::Options options;
    options.sampleRate = sampleRate;
    const int32_t blockSize = options.blockSize;
    TestHost host(builtPluginPath(), options);
    if (setup) setup(host);
    // Frame 0 of the events is the first frame after this call, so `setup` has to come before it.
    host.endWarmUp();
    Block out;
    std::size_t next = 0;
    std::vector<float> inputBlock;
    for (int64_t start = 0; start < frames; start += blockSize) {
        // The last block is cut to what is left: 6001 frames in blocks of 512 end with a block of
        // 369.
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(blockSize, frames - start));
        std::vector<TestHost::Midi> list;
        while (next < events.size() && events[next].frame < start + count) {
            const TimedMidi& e = events[next++];
            // The offset counts from the start of the block. With blocks of 512, frame 511 is
            // offset 511 of the first block and frame 512 is offset 0 of the second.
            list.push_back({e.status, e.data1, e.data2, static_cast<int32_t>(e.frame - start)});
        }
        if (!list.empty()) host.sendMidi(list);
        const float* in = nullptr;
        if (input) {
            // Filling with zeros first makes the input silent after its last sample, also when it
            // ends in the middle of a block.
            inputBlock.assign(static_cast<std::size_t>(count), 0.0f);
            for (int32_t i = 0; i < count; ++i)
                if (start + i < static_cast<int64_t>(input->size())) inputBlock[i] = (*input)[start + i];
            in = inputBlock.data();
        }
        Block part = host.render(count, in, in);
        out.left.insert(out.left.end(), part.left.begin(), part.left.end());
        out.right.insert(out.right.end(), part.right.begin(), part.right.end());
    }
    return out;
}

// Each message is written with its full status byte, without running status. No tempo event is
// written, so the format's default of 120 bpm applies.
void writeMidiFile(const std::string& path, int ticksPerQuarter, const std::vector<TimedMidi>& eventsAtTicks) {
    std::string track;
    int64_t last = 0;
    for (const TimedMidi& e : eventsAtTicks) {
        // The ticks must not decrease, because a negative difference would wrap to a huge unsigned
        // delta.
        uint32_t delta = static_cast<uint32_t>(e.frame - last);
        last = e.frame;
        // Variable-length quantity: seven bits a byte, highest first, with the top bit set on all
        // but the last. The last group is stored first and the others go in front: 3901 becomes
        // 0x9E 0x3D, since 30 × 128 + 61 = 3901.
        std::string quantity(1, static_cast<char>(delta & 0x7f));
        while (delta >>= 7) quantity.insert(quantity.begin(), static_cast<char>(0x80 | (delta & 0x7f)));
        track += quantity;
        track += static_cast<char>(e.status);
        track += static_cast<char>(e.data1);
        const uint8_t kind = e.status & 0xf0;
        // Program change and channel pressure have a single data byte; a second one would be read
        // as the next delta time.
        if (kind != 0xc0 && kind != 0xd0) track += static_cast<char>(e.data2);
    }
    // The explicit length is needed because the end mark starts with a zero byte, where a plain C
    // string would stop.
    track += std::string("\x00\xff\x2f\x00", 4);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path);
    const uint32_t n = static_cast<uint32_t>(track.size());
    const unsigned char head[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1,
                                  static_cast<unsigned char>(ticksPerQuarter >> 8),
                                  static_cast<unsigned char>(ticksPerQuarter & 0xff),
                                  'M', 'T', 'r', 'k', static_cast<unsigned char>(n >> 24),
                                  static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 8),
                                  static_cast<unsigned char>(n)};
    std::fwrite(head, 1, sizeof(head), file);
    std::fwrite(track.data(), 1, track.size(), file);
    std::fclose(file);
}

std::string fixture(const std::string& name) { return std::string(TWX9_RENDER_FIXTURES) + "/" + name; }

ScratchFolder::ScratchFolder() {
    char name[] = "/tmp/twx9-render-test-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
    folder = name;
}

// Removes plain files only, and rmdir needs an empty folder, so tests should not create subfolders
// here.
ScratchFolder::~ScratchFolder() {
    for (const std::string& f : files()) unlink(path(f).c_str());
    rmdir(folder.c_str());
}

// Sorted because readdir promises no order and tests compare the whole list. Hidden files are
// included, so a leftover partial output shows up too.
std::vector<std::string> ScratchFolder::files() const {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, "..")) names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}
