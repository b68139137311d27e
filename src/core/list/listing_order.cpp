// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/list/listing_order.h"

#include <QCollator>

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>

namespace tessaline {

namespace {

// One collator per thread: building an ICU collator per folder would cost
// more than the listing itself, and scans run away from the window while the
// window may sort too. Copies of a QCollator share its state, so each thread
// builds its own. The "C" locale compares code units and knows no numbers, so
// it gives way to plain English rules.
const QCollator &listingCollator()
{
    thread_local const QCollator collator = [] {
        const QLocale system;
        QCollator made(system.language() == QLocale::C
                           ? QLocale(QLocale::English, QLocale::UnitedStates)
                           : system);
        made.setNumericMode(true);
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator;
}

// The collator's order for names of printable ASCII, which nearly all music
// files have, without a collation key per name: each character has a rank
// taken from the collator, a run of digits counts by value. A collation key
// costs far more than the whole listing of its folder otherwise. The ranks are
// checked against the collator on every single character and every pair, so
// a locale that orders these characters in its own way (letters that count as
// one, a dotless i) keeps the collator.
class AsciiOrder
{
public:
    explicit AsciiOrder(const QCollator &collator);
    bool usable() const { return m_usable; }
    // Appends the name's key, compared bytewise, to `keys`; false when the
    // name is not plain printable ASCII.
    bool appendKey(QStringView name, std::string &keys) const;

private:
    bool ranked(const QCollator &collator);
    bool agrees(const QCollator &collator) const;

    unsigned char m_rank[128] = {}; // 0 where the collator decides
    unsigned char m_number = 0;
    bool m_usable = false;
};

AsciiOrder::AsciiOrder(const QCollator &collator)
{
    m_usable = ranked(collator) && agrees(collator);
}

bool AsciiOrder::ranked(const QCollator &collator)
{
    std::vector<QChar> chars;
    std::vector<QCollatorSortKey> keys;
    for (char16_t c = 0x20; c < 0x7f; ++c) {
        chars.push_back(QChar(c));
        keys.push_back(collator.sortKey(QString(QChar(c))));
    }
    std::vector<int> order(chars.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
    unsigned char rank = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i == 0 || keys[order[i - 1]].compare(keys[order[i]]) != 0)
            ++rank;
        m_rank[chars[order[i]].unicode()] = rank;
    }
    // Only a letter and its capital may share a rank, and the digits must
    // follow each other with nothing between, as numbers take the place of
    // their first digit.
    for (char c = 'a'; c <= 'z'; ++c) {
        if (m_rank[int(c)] != m_rank[c - 'a' + 'A'])
            return false;
    }
    if (rank != 0x7f - 0x20 - 26)
        return false;
    for (char c = '1'; c <= '9'; ++c) {
        if (m_rank[int(c)] != m_rank[c - 1] + 1)
            return false;
    }
    m_number = m_rank[int('0')];
    return true;
}

// Names whose order turns on numbers: leading zeros, lengths, a number beside
// letters, a point or a space, and numbers longer than any machine word;
// '|' between them.
const char *const NumberSamples = "0|00|000|01|007|7|9|10|010|99|100|1000|"
                                  "2a|10a|a2|a02|a10|a2b|a10b|1.5|1.10|x 9|x 10|"
                                  "Track 01.flac|track 1.FLAC|Track 10.flac|"
                                  "123456789012345678901234567890|"
                                  "23456789012345678901234567890|12 34|1234";

// Every printable ASCII character alone, every pair of them but capitals
// (which share their letter's rank), and the names of NumberSamples.
QStringList agreementSamples()
{
    QStringList samples;
    QString lower;
    for (char16_t c = 0x20; c < 0x7f; ++c) {
        samples.append(QString(QChar(c)));
        if (c < u'A' || c > u'Z')
            lower.append(QChar(c));
    }
    for (const QChar first : std::as_const(lower)) {
        for (const QChar second : std::as_const(lower))
            samples.append(QString(first) + second);
    }
    samples += QString::fromLatin1(NumberSamples).split(u'|');
    return samples;
}

bool AsciiOrder::agrees(const QCollator &collator) const
{
    const QStringList samples = agreementSamples();
    std::vector<std::string> ours(samples.size());
    for (qsizetype i = 0; i < samples.size(); ++i) {
        if (!appendKey(samples[i], ours[i]))
            return false;
    }
    // In our order, each sample against the next: as both orders are
    // transitive, that shows they agree on all of them.
    std::vector<int> order(samples.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return ours[a] < ours[b]; });
    for (std::size_t i = 1; i < order.size(); ++i) {
        const int a = order[i - 1], b = order[i];
        const int theirs = collator.compare(samples[a], samples[b]);
        if (ours[a] == ours[b] ? theirs != 0 : theirs >= 0)
            return false;
    }
    return true;
}

bool AsciiOrder::appendKey(QStringView name, std::string &keys) const
{
    // No file name is longer; a number takes at most three bytes a digit.
    constexpr qsizetype Longest = 255;
    if (name.size() > Longest)
        return false;
    char key[3 * Longest];
    char *out = key;
    for (qsizetype i = 0; i < name.size();) {
        const char16_t c = name[i].unicode();
        if (c >= 0x80 || m_rank[c] == 0)
            return false;
        if (c < u'0' || c > u'9') {
            *out++ = char(m_rank[c]);
            ++i;
            continue;
        }
        // Leading zeros do not count, as with the collator, which cuts
        // numbers of more than 254 digits in two.
        qsizetype end = i;
        while (end < name.size() && name[end] >= u'0' && name[end] <= u'9')
            ++end;
        while (i < end - 1 && name[i] == u'0')
            ++i;
        if (end - i > 254)
            return false;
        *out++ = char(m_number);
        *out++ = char(end - i);
        for (; i < end; ++i)
            *out++ = char(name[i].unicode() - u'0' + 1);
    }
    keys.append(key, out - key);
    return true;
}

const AsciiOrder &asciiOrder()
{
    static const AsciiOrder order(listingCollator());
    return order;
}

} // namespace

std::vector<int> listingOrder(const std::vector<QStringView> &names)
{
    std::vector<int> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    if (names.size() < 2)
        return order;
    const auto byName = [&](int a, int b) { return names[a] < names[b]; };

    const AsciiOrder &ascii = asciiOrder();
    if (ascii.usable()) {
        // All keys in one buffer: one allocation for the folder, not one per name.
        std::string keys;
        std::vector<std::size_t> ends;
        ends.reserve(names.size());
        bool plain = true;
        for (std::size_t i = 0; plain && i < names.size(); ++i) {
            plain = ascii.appendKey(names[i], keys);
            ends.push_back(keys.size());
        }
        if (plain) {
            std::vector<std::string_view> key(names.size());
            for (std::size_t at = 0, from = 0; at < key.size(); from = ends[at++])
                key[at] = std::string_view(keys.data() + from, ends[at] - from);
            std::sort(order.begin(), order.end(), [&](int a, int b) {
                const int byKey = key[a].compare(key[b]);
                return byKey != 0 ? byKey < 0 : byName(a, b);
            });
            return order;
        }
    }

    // Sorting by keys made once per name costs far less than collating pairs.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(names.size());
    const QCollator &collator = listingCollator();
    for (const QStringView name : names)
        keys.push_back(collator.sortKey(name.toString()));
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int byKey = keys[a].compare(keys[b]);
        return byKey != 0 ? byKey < 0 : byName(a, b);
    });
    return order;
}

} // namespace tessaline
