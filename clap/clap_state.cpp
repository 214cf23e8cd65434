// The state extension: the organ's whole state blob through the host's streams.
#include <vector>

#include "clap/clap_extensions.h"
#include "clap/clap_organ.h"

namespace {

// Past this a stream is no state of ours; read no further, so an endless one cannot hold us.
constexpr std::size_t kLongestState = 4 * OrganCore::kStateSize;

}  // namespace

bool ClapOrgan::saveState(const clap_ostream* stream) const {
    if (!stream || !stream->write) return false;
    const std::vector<uint8_t> blob = organ.saveState();
    // The host may take a few bytes per call; a call that takes none is the end of its room.
    for (std::size_t done = 0; done < blob.size();) {
        const int64_t taken = stream->write(stream, blob.data() + done, blob.size() - done);
        if (taken <= 0 || static_cast<uint64_t>(taken) > blob.size() - done) return false;
        done += static_cast<std::size_t>(taken);
    }
    return true;
}

bool ClapOrgan::loadState(const clap_istream* stream) {
    if (!stream || !stream->read) return false;
    std::vector<uint8_t> blob;
    uint8_t chunk[4096];
    for (;;) {
        const int64_t given = stream->read(stream, chunk, sizeof(chunk));
        if (given < 0 || static_cast<uint64_t>(given) > sizeof(chunk)) return false;
        if (given == 0) break;
        blob.insert(blob.end(), chunk, chunk + given);
        if (blob.size() > kLongestState) return false;
    }
    // Checked whole before anything changes: a refused state leaves the organ as it was.
    if (!organ.loadState(blob.data(), blob.size())) return false;
    askForRescan(pendingRescan.exchange(0) | kClapParamRescanValues | kClapParamRescanText);
    return true;
}

const clap_plugin_state kClapState = {
    [](const clap_plugin* p, const clap_ostream* stream) { return ClapOrgan::of(p)->saveState(stream); },
    [](const clap_plugin* p, const clap_istream* stream) { return ClapOrgan::of(p)->loadState(stream); },
};
