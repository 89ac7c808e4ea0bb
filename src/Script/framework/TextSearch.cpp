#include "Script/framework/TextSearch.h"

#include <algorithm>
#include <cstdint>

#include "Script/framework/ValueBudget.h"

// The two-way search of Crochemore and Perrin: the needle is cut at a
// critical position into a left and a right half; the right half is matched
// forwards, then the left one backwards, and a mismatch moves the needle by
// an amount that never makes it compare a text byte twice more than a
// bounded number of times. Space is constant. Before comparing, the text
// byte under the needle's last one moves the needle as far as that byte
// allows (as Horspool's search does), which is where most positions fail.
//
// Positions below are unsigned and the left half's end (`split` - 1) may be
// "before the first byte": its arithmetic wraps, as it is defined to.

namespace fw {

namespace {

using Bytes = const unsigned char*;

struct TMaximalSuffix {
    size_t start;   // one before the suffix's first byte (wraps for 0)
    size_t period;
};

// The lexicographically greatest suffix of the needle, under the byte
// order or its reverse, and that suffix's period.
TMaximalSuffix MaximalSuffix(Bytes n, size_t l, bool reverse, TWorkMeter& meter) {
    size_t ip = SIZE_MAX, jp = 0, k = 1, p = 1;
    while (jp + k < l) {
        meter.Count(1);
        const unsigned char a = n[ip + k];
        const unsigned char b = n[jp + k];
        if (a == b) {
            if (k == p) {
                jp += p;
                k = 1;
            } else {
                ++k;
            }
        } else if (reverse ? a < b : a > b) {
            jp += k;
            k = 1;
            p = jp - ip;
        } else {
            ip = jp++;
            k = p = 1;
        }
    }
    return {ip, p};
}

// The first k in [from, to) where a[k] != b[k], or to.
size_t MismatchForward(Bytes a, Bytes b, size_t from, size_t to, TWorkMeter& meter) {
    while (from < to) {
        const size_t end = from + std::min(to - from, kWorkSlice);
        const size_t at = static_cast<size_t>(std::mismatch(a + from, a + end, b + from).first - a);
        meter.Count(at - from + 1);
        if (at != end) return at;
        from = end;
    }
    return to;
}

// The k, from `from` down to `floor`, below which a[k - 1] == b[k - 1] stops
// holding, or floor.
size_t MismatchBackward(Bytes a, Bytes b, size_t from, size_t floor, TWorkMeter& meter) {
    size_t k = from;
    while (k > floor) {
        const size_t stop = k - std::min(k - floor, kWorkSlice);
        while (k > stop && a[k - 1] == b[k - 1]) --k;
        meter.Count(from - k + 1);
        from = k;
        if (k != stop) return k;
    }
    return k;
}

// A short needle, a slice of text at a time; consecutive slices overlap by
// the needle's length less one, so no place is missed.
size_t FindShortNeedle(std::string_view needle, std::string_view text) {
    for (size_t at = 0;; at += kWorkSlice) {
        const size_t hit = text.substr(at, kWorkSlice + needle.size() - 1).find(needle);
        if (hit != std::string_view::npos) return at + hit;
        if (text.size() - at < kWorkSlice + needle.size()) return std::string_view::npos;
        PollValueWork();
    }
}

}  // namespace

size_t FindInLongText(std::string_view needle, std::string_view text) {
    if (needle.size() > text.size()) return std::string_view::npos;
    if (needle.size() <= kShortNeedle) return FindShortNeedle(needle, text);
    return FindTwoWay(needle, text);
}

size_t FindTwoWay(std::string_view needle, std::string_view text) {
    const size_t l = needle.size();
    if (l == 0) return 0;
    if (l > text.size()) return std::string_view::npos;

    const auto n = reinterpret_cast<Bytes>(needle.data());
    const auto h = reinterpret_cast<Bytes>(text.data());
    TWorkMeter meter;

    // For each byte of the needle, one past its last place in it.
    uint64_t present[4] = {};
    size_t shift[256];
    ForEachWorkSlice(l, [&](size_t at, size_t count) {
        for (size_t i = at; i < at + count; ++i) {
            present[n[i] >> 6] |= uint64_t(1) << (n[i] & 63);
            shift[n[i]] = i + 1;
        }
    });

    // The critical position: the later of the two maximal suffixes.
    const TMaximalSuffix forward = MaximalSuffix(n, l, false, meter);
    const TMaximalSuffix backward = MaximalSuffix(n, l, true, meter);
    const TMaximalSuffix critical = backward.start + 1 > forward.start + 1 ? backward : forward;
    const size_t ms = critical.start;
    size_t p = critical.period;

    // A needle whose left half repeats one period on (the right half, of
    // that period, is at least a period long) remembers how much a move by
    // the period keeps matched; any other moves by more than either half.
    // A critical position at 0 leaves no left half: periodic.
    size_t mem0 = 0;
    if (MismatchForward(n, n + p, 0, ms + 1, meter) == ms + 1) {
        mem0 = l - p;
    } else {
        p = std::max(ms, l - ms - 1) + 1;
    }

    size_t mem = 0;
    size_t pos = 0;
    while (text.size() - pos >= l) {
        const unsigned char last = h[pos + l - 1];
        if (!((present[last >> 6] >> (last & 63)) & 1)) {
            meter.Count(l);
            pos += l;
            mem = 0;
            continue;
        }
        size_t k = l - shift[last];
        if (k != 0) {
            if (mem0 != 0 && mem != 0 && k < p) k = l - p;
            meter.Count(k);
            pos += k;
            mem = 0;
            continue;
        }
        k = MismatchForward(n, h + pos, std::max(ms + 1, mem), l, meter);
        if (k < l) {
            pos += k - ms;
            mem = 0;
            continue;
        }
        k = MismatchBackward(n, h + pos, ms + 1, mem, meter);
        if (k <= mem) return pos;
        pos += p;
        mem = mem0;
    }
    return std::string_view::npos;
}

}  // namespace fw
