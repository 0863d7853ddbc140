// The output's name: its kind, and the names of a sequence's pictures.
#include "record/output_name.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Only `text` is lowered before comparing, so `tail` must already be in lower case: "A.MP4" ends
// with ".mp4", but no text matches a tail of ".MP4".
bool endsWithNoCase(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size()) return false;
    for (std::size_t k = 0; k < tail.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + k])) != tail[k]) return false;
    return true;
}

}  // namespace

// Only the first % after the last slash is read as the number. A later one stays in `suffix` and
// one in a directory stays in `folder`, both for formatFor to refuse. `name` is written only once
// the pattern has matched.
bool splitSequenceName(const std::string& out, SequenceName& name) {
    const std::size_t slash = out.rfind('/');
    const std::string file = slash == std::string::npos ? out : out.substr(slash + 1);
    const std::size_t percent = file.find('%');
    if (percent == std::string::npos) return false;
    std::size_t k = percent + 1;
    int digits = 0;
    // A width is a 0 and then one digit from 1 to 9: %06d gives 6 and %d leaves 0, while %6d, %0d
    // and %012d are no sequence.
    if (k < file.size() && file[k] == '0') {
        ++k;
        if (k >= file.size() || file[k] < '1' || file[k] > '9') return false;
        digits = file[k++] - '0';
    }
    if (k >= file.size() || file[k] != 'd') return false;
    name.folder = slash == std::string::npos ? "" : out.substr(0, slash);
    while (name.folder.size() > 1 && name.folder.back() == '/') name.folder.pop_back();  // "frames//f%d.png"
    name.prefix = file.substr(0, percent);
    name.digits = digits;
    name.suffix = file.substr(k + 1);
    return true;
}

bool isSequenceFile(const SequenceName& name, const std::string& file) {
    const std::size_t fixed = name.prefix.size() + name.suffix.size();
    // The length test comes first so that the prefix and suffix cannot overlap and the subtraction
    // below cannot wrap. With "f%06d.png" the least is 1 + 4 + 6 = 11 characters; longer numbers
    // pass, as frame 1000000 needs seven digits. At least one digit is required even for %d, since
    // all_of would accept an empty range.
    if (file.size() < fixed + static_cast<std::size_t>(std::max(name.digits, 1))) return false;
    if (file.compare(0, name.prefix.size(), name.prefix) != 0 ||
        file.compare(file.size() - name.suffix.size(), name.suffix.size(), name.suffix) != 0)
        return false;
    return std::all_of(file.begin() + static_cast<long>(name.prefix.size()),
                       file.end() - static_cast<long>(name.suffix.size()),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// `format` is set only on success and `error` only on failure.
bool formatFor(const std::string& fileName, VideoFormat& format, std::string& error) {
    // The containers by their names' endings, in any case.
    static const struct {
        const char* ending;
        VideoFormat format;
    } kEndings[] = {
        {".mp4", VideoFormat::mp4},
        {".mov", VideoFormat::mov},
        {".mkv", VideoFormat::mkv},
        {".webm", VideoFormat::webm},
    };
    SequenceName sequence;
    // Sequences are tried before the endings, so "a/f%d.mp4" is refused as a bad sequence, while
    // "a/f%6d.mp4" does not split and goes on to be an mp4.
    if (splitSequenceName(fileName, sequence)) {
        const bool png = endsWithNoCase(sequence.suffix, ".png") && sequence.suffix.find('%') == std::string::npos &&
                         sequence.prefix.find('%') == std::string::npos;
        if (!png) {
            error = "'" + fileName + "': an image sequence is DIR/NAME%06d.png (one % number, then .png)";
            return false;
        }
        if (sequence.folder.empty() || sequence.folder.find('%') != std::string::npos) {
            error = "'" + fileName + "': an image sequence needs a new folder of its own, e.g. frames/crawl-%06d.png";
            return false;
        }
        format = VideoFormat::pngSequence;
        return true;
    }
    const std::size_t slash = fileName.rfind('/');
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    for (const auto& e : kEndings)
        if (endsWithNoCase(fileName, e.ending)) {
            // The ending has matched and holds no slash, so equal lengths mean `base` is the
            // ending alone, as in "clips/.mp4".
            if (base.size() == std::strlen(e.ending)) {
                // A hidden file named by its ending alone is no video anyone looks for.
                error = "'" + fileName + "' has no name before " + base + ": give one, e.g. crawl" + e.ending;
                return false;
            }
            format = e.format;
            return true;
        }
    error = "cannot tell what to write from the name '" + fileName +
            "': it must end in .mp4, .mov, .mkv or .webm, or be DIR/NAME%06d.png for an image sequence";
    return false;
}

// A format added to the enum counts as having alpha unless it is excluded here.
bool formatHasAlpha(VideoFormat format) { return format != VideoFormat::mp4; }

bool formatHoldsSound(VideoFormat format) { return format != VideoFormat::pngSequence; }
