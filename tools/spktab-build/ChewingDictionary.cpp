/*
 * Reads a phrase dictionary made of two files: a tree of phones, and the phrase texts, each ending
 * at a NUL byte or at the end of the file. readChewingDictionary walks the tree depth-first from
 * the root, keeping the phones on the current path. At each leaf it converts that path with
 * codeOfChewingPhone into a DictPhrase with the leaf's text and frequency. Offsets or ranges that
 * do not fit end the read with an error message, while phrases whose phones do not convert are
 * dropped without one.
 */
#include "tools/spktab-build/ChewingDictionary.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace spktab {

namespace {

bool readFile(const std::string& path, std::vector<std::uint8_t>& out)
{
    // The unique_ptr closes the file on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f)
        return false;
    out.clear();
    std::uint8_t buf[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0)
        out.insert(out.end(), buf, buf + n);
    // True at end of file when no read error occurred; an empty file gives an empty out and true.
    return std::ferror(f.get()) == 0;
}

// One 8-byte tree record: a 16-bit phone and two 24-bit fields, all little-endian. For an inner
// node a..b is the half-open range of its child indices; for a leaf (phone 0) a is the text's byte
// offset and b its frequency.
struct Node
{
    std::uint16_t phone;
    std::uint32_t a;
    std::uint32_t b;
};

} // namespace

std::uint16_t codeOfChewingPhone(std::uint16_t phone)
{
    // Splits the phone by bit position: bits 9 and up, bits 7-8, bits 3-6 and bits 0-2.
    const unsigned initial = phone >> 9;
    const unsigned medial = phone >> 7 & 3;
    const unsigned final = phone >> 3 & 15;
    const unsigned tone = phone & 7;
    static constexpr unsigned kTone[] = {0, 4, 1, 2, 3}; // first, neutral, second, third, fourth
    // Returns 0 for out-of-range fields, or for a phone with none of the first three fields set.
    // Otherwise only the tone is remapped, e.g. field 2 becomes 1 and field 1 becomes 4.
    if (initial > 21 || final > 13 || tone > 4 || (initial | medial | final) == 0)
        return 0;
    return static_cast<std::uint16_t>(initial << 9 | medial << 7 | final << 3 | kTone[tone]);
}

bool readChewingDictionary(const std::string& indexTreePath, const std::string& dictionaryPath,
                           std::vector<DictPhrase>& out, std::string& error)
{
    std::vector<std::uint8_t> tree;
    std::vector<std::uint8_t> phrases;
    if (!readFile(indexTreePath, tree) || !readFile(dictionaryPath, phrases)) {
        error = "cannot read " + indexTreePath + " or " + dictionaryPath;
        return false;
    }
    // Records are 8 bytes each, so a size that is not a positive multiple of 8 is rejected.
    if (tree.size() % 8 != 0 || tree.size() < 8) {
        error = indexTreePath + ": not a phone tree";
        return false;
    }
    const std::size_t count = tree.size() / 8;
    auto node = [&](std::size_t i) {
        const std::uint8_t* p = tree.data() + 8 * i;
        return Node {static_cast<std::uint16_t>(p[0] | p[1] << 8),
                     static_cast<std::uint32_t>(p[2] | p[3] << 8 | p[4] << 16),
                     static_cast<std::uint32_t>(p[5] | p[6] << 8 | p[7] << 16)};
    };

    // Depth-first, children in stored order; an explicit stack keeps damaged trees from
    // recursing without end (a child always lies after its parent).
    struct Frame
    {
        std::size_t next;
        std::size_t end;
    };
    std::vector<Frame> stack;
    std::vector<std::uint16_t> path;
    const Node root = node(0);
    // The root's child range must lie inside the file and must not start at index 0, the root
    // itself. An empty range (a == b) passes and yields no phrases.
    if (root.a > root.b || root.b > count || root.a == 0) {
        error = indexTreePath + ": damaged root";
        return false;
    }
    stack.push_back({root.a, root.b});
    out.clear();
    while (!stack.empty()) {
        Frame& f = stack.back();
        // When a frame's range is used up, the frame is popped together with the phone pushed
        // alongside it. The root frame has no phone, hence the empty check.
        if (f.next >= f.end) {
            stack.pop_back();
            if (!path.empty())
                path.pop_back();
            continue;
        }
        const std::size_t index = f.next++;
        const Node n = node(index);
        if (n.phone == 0) {
            if (n.a >= phrases.size()) {
                error = indexTreePath + ": phrase offset outside the dictionary";
                return false;
            }
            const char* text = reinterpret_cast<const char*>(phrases.data()) + n.a;
            DictPhrase phrase;
            phrase.utf8.assign(text, strnlen(text, phrases.size() - n.a));
            phrase.frequency = n.b;
            // A leaf directly under the root has an empty path. It is dropped, like a phrase with
            // any phone that converts to 0.
            bool ok = !path.empty();
            for (std::uint16_t phone : path) {
                const std::uint16_t code = codeOfChewingPhone(phone);
                ok = ok && code != 0;
                phrase.codes.push_back(code);
            }
            if (ok)
                out.push_back(std::move(phrase));
            continue;
        }
        // Children must come after their parent and lie inside the file, so the walk always moves
        // forward. A stack deeper than 16 frames is also treated as damage.
        if (n.a <= index || n.a > n.b || n.b > count || stack.size() > 16) {
            error = indexTreePath + ": damaged node " + std::to_string(index);
            return false;
        }
        // The phone and its child frame are pushed together, and both are popped together when the
        // frame runs out.
        path.push_back(n.phone);
        stack.push_back({n.a, n.b});
    }
    return true;
}

} // namespace spktab
