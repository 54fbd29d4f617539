/*
 * Writes setups and engines as one JSON document and reads such documents back, refusing the whole
 * document at the first fault with a ShareError that says where it lies. On the way in,
 * readSharedFile loads the bytes, parseShared has Builder turn them into a JSON tree whose numbers
 * stay text, then picks the form of the document and hands its objects to SetupReader and
 * EngineReader. Names are compared for duplicates after those readers have run. On the way out no
 * tree is built: exportShared appends text to one string, with engineObject writing the engines.
 */
#include "share.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <map>

#include <nlohmann/json.hpp>

#include "calc/quote.h"

namespace garage {
namespace {

using json = nlohmann::json;

// Every number is kept as the text of its token (in a binary value, which
// JSON text cannot produce), so that tyres and temperatures are read as
// exact decimals.
json numberToken(std::string_view token)
{
    // The binary type keeps 5 and "5" apart: from here on is_binary() is the test for a number,
    // and a JSON string stays a string.
    return json::binary(std::vector<std::uint8_t>(token.begin(), token.end()));
}

std::string tokenOf(const json& v)
{
    // get_binary() throws nlohmann's own type_error on any other type, so callers test is_binary()
    // first and can answer with a ShareError.
    const auto& b = v.get_binary();
    return std::string(b.begin(), b.end());
}

// Where the parser is: keys of objects, indexes of arrays.
struct Step {
    // key counts when inArray is false, index (from 0) when it is true.
    std::string key;
    std::size_t index = 0;
    bool inArray = false;
};

// The setup or engine and the field a path names, by the three forms a
// document takes.
struct Place {
    std::size_t setup = 0, engine = 0;
    std::string field;
};

// Numbers count from 1, with 0 for none, and steps below the field are dropped. The path "setups",
// [1], "car" gives setup 2 and field "car"; a path that ends at the list itself gives no number
// and the field "setups".
Place place(const std::vector<Step>& path)
{
    if (path.empty() || path[0].inArray)
        return {};
    for (const char* list : {"setups", "engines"}) {
        if (path[0].key != list)
            continue;
        if (path.size() >= 2 && path[1].inArray) {
            const std::size_t number = path[1].index + 1;
            std::string fieldName = path.size() >= 3 ? path[2].key : "";
            return list == std::string_view("setups") ? Place{number, 0, fieldName} : Place{0, number, fieldName};
        }
        return {0, 0, list};
    }
    if (path[0].key == "setup")
        return {1, 0, path.size() >= 2 ? path[1].key : ""};
    // Neither a list nor "setup" leads the path, so the document is taken for a lone setup object,
    // number 1, with the top key as its field: {"car": ...} gives setup 1, field "car".
    return {1, 0, path[0].key};
}

// "setup 2 "Hall", field "car"", "engine 1, field "points"", "the document".
std::string describe(std::string_view noun, std::size_t number, std::string_view name, std::string_view fieldName)
{
    std::string s;
    if (number > 0) {
        s = std::string(noun) + " " + std::to_string(number);
        // The name may be what is refused: a short part of it, escaped.
        if (!name.empty())
            s += " " + calc::quoted(name);
    }
    if (!fieldName.empty())
        s += (s.empty() ? "" : ", ") + std::string("field \"") + std::string(fieldName) + "\"";
    return s.empty() ? "the document" : s;
}

std::string describe(std::size_t number, std::string_view name, std::string_view fieldName)
{
    return describe("setup", number, name, fieldName);
}

// Only printable ASCII from parser messages, which quote the bytes read.
std::string printable(std::string_view s)
{
    std::string out;
    for (unsigned char c : s)
        out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    return out;
}

// A number's token as a message quotes it: its start, marked when cut.
std::string shownToken(std::string_view token)
{
    constexpr std::size_t kShown = 40;
    return printable(token.substr(0, kShown)) + (token.size() > kShown ? "..." : "");
}

// Takes the events of json::sax_parse and builds root from them, refusing repeated keys, of which
// nlohmann's own tree would silently keep one, and limiting the depth. A callback returns true to
// go on; fail() records the error and returns false, which stops the parse. One Builder serves one
// document, since nothing resets its state.
class Builder {
    // nlohmann's id for a number token past the double's range.
    static constexpr int kNumberOverflow = 406;

public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    // containers_ holds pointers into this tree, so a Builder must stay where it is while the
    // parse runs.
    json root;
    std::optional<ShareError> error;

    bool null() { return put(nullptr); }
    bool boolean(bool v) { return put(v); }
    // Integers arrive already converted, so their text is rebuilt from the value. One too large
    // for 64 bits comes through number_float instead, with the token as written.
    bool number_integer(number_integer_t v) { return put(numberToken(std::to_string(v))); }
    bool number_unsigned(number_unsigned_t v) { return put(numberToken(std::to_string(v))); }
    bool number_float(number_float_t, const string_t& token) { return put(numberToken(token)); }
    bool string(string_t& v) { return put(std::move(v)); }
    bool binary(binary_t&) { return fail("holds binary data"); }
    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(string_t& k)
    {
        // A key enters the object only when its value arrives through slot(), so finding it here
        // means an earlier member had it. The step pushed makes path_ as long as containers_,
        // which keeps fail() from adding a key of its own.
        if (containers_.back()->contains(k)) {
            path_.push_back({k});
            return fail("is given twice");
        }
        pendingKey_ = k;
        return true;
    }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& ex)
    {
        // Valid JSON, but past any double: past every allowed value too.
        if (ex.id == kNumberOverflow)
            return fail(shownToken(token) + " is out of range (number overflow)");
        // nlohmann's text starts with a bracketed exception name and may end in "; last read: ..."
        // with a piece of the input. Both are cut off and the middle is kept.
        std::string what = ex.what();
        if (const auto cut = what.find("; last read"); cut != std::string::npos)
            what.erase(cut);
        if (const auto start = what.find("] "); start != std::string::npos)
            what.erase(0, start + 2);
        return fail("is not valid JSON at byte " + std::to_string(position) + " (" + printable(what) + ")");
    }

private:
    // Open containers, outermost first. The pointers hold because only the innermost array grows:
    // a reallocation moves its finished elements, and none of those is open. Object members sit in
    // map nodes, which do not move.
    std::vector<json*> containers_;
    std::vector<Step> path_; // one per container below the root, plus the value being read
    // The key whose value has not arrived yet; empty once put(), open() or close() has run.
    std::string pendingKey_;

    bool fail(const std::string& what)
    {
        if (!error) {
            std::vector<Step> at = path_;
            // A value refused before slot() ran has no step yet, so its pending key is added to a
            // copy of the path. With the first setup open and "car" pending, path_ has two steps
            // ("setups", [0]) against three containers, and "car" becomes the third.
            if (!containers_.empty() && containers_.back()->is_object() && !pendingKey_.empty() &&
                at.size() < containers_.size())
                at.push_back({pendingKey_});
            const Place p = place(at);
            const std::string where =
                p.engine ? describe("engine", p.engine, "", p.field) : describe(p.setup, "", p.field);
            error.emplace(p.setup, p.field, "Refused: " + where + " " + what + ".", p.engine);
        }
        return false;
    }

    // Where the next value goes, with its step on the path.
    json* slot(Step& step)
    {
        if (containers_.empty())
            return &root;
        json& parent = *containers_.back();
        if (parent.is_array()) {
            // The size before the push is the index of the new element. The null only makes room;
            // the caller overwrites it through the returned pointer.
            step = {"", parent.size(), true};
            parent.push_back(nullptr);
            return &parent.back();
        }
        step = {pendingKey_, 0, false};
        return &parent[pendingKey_];
    }

    bool put(json v)
    {
        Step step;
        json* at = slot(step);
        *at = std::move(v);
        pendingKey_.clear();
        return true;
    }

    bool open(json v)
    {
        // Tested before slot(), so that a refused container is not added to the tree and its key
        // is still pending for the message. With 32 containers open, the next one is refused.
        if (containers_.size() >= kMaxNesting) {
            return fail("is nested deeper than " + std::to_string(kMaxNesting) + " levels");
        }
        Step step;
        json* at = slot(step);
        *at = std::move(v);
        // The root gets no step, which leaves path_ one shorter than containers_ while a container
        // is open. close() relies on this.
        if (!containers_.empty())
            path_.push_back(step);
        containers_.push_back(at);
        pendingKey_.clear();
        return true;
    }

    bool close()
    {
        // Closing a container below the root takes the sizes from, say, 3 and 2 to 2 and 2; equal
        // sizes mean the last step belonged to it and goes too. For the root, path_ is already
        // empty.
        containers_.pop_back();
        if (!path_.empty() && containers_.size() == path_.size())
            path_.pop_back();
        pendingKey_.clear();
        return true;
    }
};

// value * 10^scale as a whole number if the decimal token is exactly that;
// otherwise what is wrong.
struct Scaled {
    std::optional<std::int64_t> value;
    std::string problem;
};

// Works on the digits and a power of ten, with no double in between. "21.5" at scale 1 gives
// digits 215 and exponent -1, raised to 0, so 215. "2.50" gives 250 and -2, raised to -1; one
// trailing zero goes and 25 is left. "2.55" still has exponent -1 with a 5 at its end, so it is
// refused.
Scaled scaledExact(std::string_view t, int scale)
{
    std::size_t i = 0;
    const bool negative = i < t.size() && t[i] == '-';
    if (negative)
        ++i;
    std::string digits;
    long long exponent = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        digits += t[i++];
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            digits += t[i++];
            --exponent;
        }
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        const bool negExp = i < t.size() && t[i] == '-';
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        // Held at a bound far past any document's length, so that the
        // verdict stays exact: no count of digits makes up for more.
        constexpr long long kFar = 1'000'000'000'000;
        long long e = 0;
        // Digits past the bound are still consumed but no longer counted, so e stays below 10^13
        // and cannot overflow.
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            if (e < kFar)
                e = e * 10 + (t[i] - '0');
            ++i;
        }
        exponent += negExp ? -e : e;
    }
    // Zero is settled before the exponent counts: 0e500 and -0.0 both give 0. For other values,
    // dropping the leading zeros makes digits.size() the true length that the range test needs.
    const auto nonzero = digits.find_first_not_of('0');
    if (nonzero == std::string::npos)
        return {0, ""};
    digits.erase(0, nonzero);
    exponent += scale;
    while (exponent < 0 && !digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    if (exponent < 0)
        return {std::nullopt, scale == 0 ? "is not a whole number" : "has more than one decimal"};
    // The sum is the length of the whole number: 5e11 at scale 0 has 12 digits and passes, 5e12
    // has 13 and does not. Twelve digits fit an int64 with room, so neither loop below can
    // overflow, and the second runs at most 11 times.
    if (static_cast<long long>(digits.size()) + exponent > 12)
        return {std::nullopt, "is out of range"};
    std::int64_t v = 0;
    for (char c : digits)
        v = v * 10 + (c - '0');
    for (long long k = 0; k < exponent; ++k)
        v *= 10;
    return {negative ? -v : v, ""};
}

std::string typeName(const json& v)
{
    if (v.is_binary())
        return "a number";
    if (v.is_string())
        return "a text";
    if (v.is_null())
        return "null";
    if (v.is_boolean())
        return "true or false";
    if (v.is_array())
        return "a list";
    return "an object";
}

// Turns one JSON object into a checked Setup. It keeps a reference to the object and a view of the
// fallback name, so both must outlive it; parseShared makes one per object and calls read() once.
class SetupReader {
public:
    SetupReader(std::size_t number, const json& object, std::string_view nameForUnnamed, bool withEngine)
        : number_(number), object_(object), nameForUnnamed_(nameForUnnamed), withEngine_(withEngine)
    {
    }

    Setup read()
    {
        if (!object_.is_object())
            throw ShareError(number_, "", "Refused: " + describe(number_, "", "") + " is " + typeName(object_) +
                                              ", not a setup object.");
        // Read ahead of the other fields, so that fail() can give the setup's name in messages
        // about them. A name that is present but not a text is refused even when nameForUnnamed is
        // given.
        if (const auto it = object_.find(field::name); it != object_.end())
            setup_.name = text(field::name, *it);
        else if (!nameForUnnamed_.empty())
            setup_.name = nameForUnnamed_;
        else
            fail(field::name, "is missing");
        // nlohmann's json keeps members sorted by key, so with several faults the one reported is
        // the first in key order, not in document order.
        for (const auto& [key, value] : object_.items()) {
            if (key == field::name)
                continue;
            // The fields from here to the temperature are not demanded by this reader, and one
            // left out keeps the value a new Setup has. Null is taken for engine and temperature
            // alone. The comparison with info->name lets an input in only under its exact name.
            if (key == field::car)
                setup_.car = text(key, value);
            else if (key == field::track)
                setup_.track = text(key, value);
            else if (key == field::date)
                setup_.date = text(key, value);
            else if (key == field::surface)
                setup_.surface = text(key, value);
            else if (key == field::notes)
                setup_.notes = text(key, value);
            else if (key == field::engine && withEngine_)
                setup_.engine = value.is_null() ? std::string() : text(key, value);
            else if (key == field::temperature)
                setup_.temperatureTenths = value.is_null() ? std::nullopt
                                                           : std::optional(number(key, value, 1, "degrees Celsius"));
            else if (const calc::InputInfo* info = calc::findInput(key); info && info->name == key)
                setup_.inputs[calc::indexOf(info->input)] = input(*info, value);
            else
                fail(key, "is not a setup field");
        }
        // Unlike the texts, each input must be given. A misspelt input has already been refused
        // above as an unknown field, so it is not reported here as missing.
        for (const calc::InputInfo& info : calc::kInputs)
            if (!object_.contains(info.name))
                fail(info.name, "is missing");
        // Runs last because it judges the setup as a whole, once its fields are all in.
        if (auto p = checkSetup(setup_))
            fail(p->field, p->message);
        return setup_;
    }

private:
    std::size_t number_;
    const json& object_;
    std::string_view nameForUnnamed_;
    bool withEngine_;
    Setup setup_;

    [[noreturn]] void fail(std::string_view fieldName, const std::string& what) const
    {
        throw ShareError(number_, std::string(fieldName),
                         "Refused: " + describe(number_, setup_.name, fieldName) + " " + what + ".");
    }

    std::string text(std::string_view key, const json& v) const
    {
        if (!v.is_string())
            fail(key, "is " + typeName(v) + ", not a text");
        return v.get<std::string>();
    }

    // scale is the number of decimals kept: 1 stores 21.5 as 215, 0 stores 21 as 21. The int32
    // limits are tested on the int64 value before the cast, so 3000000000 is refused and not
    // wrapped.
    std::int32_t number(std::string_view key, const json& v, int scale, std::string_view allowed) const
    {
        if (!v.is_binary())
            fail(key, "is " + typeName(v) + ", not a number");
        const std::string token = tokenOf(v);
        const Scaled s = scaledExact(token, scale);
        if (!s.value || *s.value < INT32_MIN || *s.value > INT32_MAX)
            fail(key, shownToken(token) + " " + (s.value ? "is out of range" : s.problem) + "; allowed: " +
                          std::string(allowed));
        return static_cast<std::int32_t>(*s.value);
    }

    std::int32_t input(const calc::InputInfo& info, const json& v) const
    {
        const std::string allowed = allowedRange(info);
        const std::int32_t stored = number(info.name, v, info.kind == calc::InputKind::tyreTenths ? 1 : 0, allowed);
        // The range is compared in stored units: for a tyreTenths input, 30.5 is tested as 305.
        if (!info.range.contains(stored))
            fail(info.name, shownToken(tokenOf(v)) + " is out of range; allowed: " + allowed);
        return stored;
    }
};

// A number's token as a plain decimal text: as written when it is one
// ("0.250" stays), else its exponent written out ("3.1e4" is "31000");
// nothing when it would be longer than any table takes.
// Longer than any decimal a table takes (engine::kMostWholeDigits before
// the point, kMostDecimals after), so that the engine's reader says why.
constexpr std::size_t kMaxNumberChars = 2 * (engine::kMostWholeDigits + engine::kMostDecimals);

// An exponent form is taken apart into digits and a power of ten and put together again as text.
// "1.25e1" gives digits 125 and exponent -1, so "12.5"; "-3.25e-1" gives 325 and -3, so "-0.325".
std::optional<std::string> plainDecimal(const std::string& token)
{
    // The token is a JSON number: -?digits(.digits)?([eE][+-]?digits)?
    const std::size_t e = token.find_first_of("eE");
    // The length limit further down applies to exponent forms alone; a plain token comes back
    // whatever its length.
    if (e == std::string::npos)
        return token;
    const bool negative = token[0] == '-';
    // negative counts as 1 here and steps over the minus sign.
    const std::string_view mantissa = std::string_view(token).substr(negative, e - negative);
    const std::size_t dot = mantissa.find('.');
    std::string digits(mantissa.substr(0, dot));
    long long exponent = 0;
    if (dot != std::string_view::npos) {
        digits += mantissa.substr(dot + 1);
        exponent = -static_cast<long long>(mantissa.size() - dot - 1);
    }
    std::size_t i = e + 1;
    const bool negExp = i < token.size() && token[i] == '-';
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        ++i;
    // Held at a bound far past any text a table takes.
    long long x = 0;
    for (; i < token.size(); ++i)
        if (x < 1'000'000)
            x = x * 10 + (token[i] - '0');
    exponent += negExp ? -x : x;
    // With no nonzero digit, find_first_not_of gives npos and min turns that into the full length,
    // so digits ends empty and the value is a zero.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    while (exponent < 0 && !digits.empty() && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    if (digits.empty())
        return std::string(negative ? "-0" : "0");
    const auto length = static_cast<long long>(digits.size());
    const auto most = static_cast<long long>(kMaxNumberChars);
    // Decided before any zeros are written, so the strings built below stay short. A token such as
    // 1e-900000 gets this far, because the parser reads it as the double 0 and reports no
    // overflow.
    if (exponent > most || -exponent > most || length + std::max(exponent, 0LL) > most)
        return std::nullopt;
    std::string out;
    if (exponent >= 0)
        out = digits + std::string(static_cast<std::size_t>(exponent), '0');
    else if (-exponent >= length)
        out = "0." + std::string(static_cast<std::size_t>(-exponent - length), '0') + digits;
    else
        out = digits.substr(0, static_cast<std::size_t>(length + exponent)) + "." +
              digits.substr(static_cast<std::size_t>(length + exponent));
    return negative ? "-" + out : out;
}

// Does for engines what SetupReader does for setups, with the same need for the object to outlive
// it. Numbers stay decimal texts, and errors carry the engine's number with setup number 0.
class EngineReader {
public:
    EngineReader(std::size_t number, const json& object) : number_(number), object_(object) {}

    Engine read()
    {
        using namespace enginefield;
        if (!object_.is_object())
            throw ShareError(0, "", "Refused: " + describe("engine", number_, "", "") + " is " + typeName(object_) +
                                        ", not an engine object.", number_);
        if (const auto it = object_.find(name); it != object_.end())
            engine_.name = text(name, *it);
        else
            fail(name, "is missing");
        for (const auto& [key, value] : object_.items()) {
            if (key == name)
                continue;
            if (key == notes)
                engine_.notes = text(key, value);
            else if (key == unit)
                engine_.unit = text(key, value);
            else if (key == revLimit)
                engine_.revLimit = value.is_null() ? std::string() : number(key, value);
            else if (key == points)
                readPoints(value);
            else
                fail(key, "is not an engine field");
        }
        // Notes and the rev limit may be left out. A null rev limit is kept as an empty text,
        // which engineObject writes as null again.
        for (const std::string_view required : {unit, points})
            if (!object_.contains(required))
                fail(required, "is missing");
        // Must come before engineOf, whose result is dereferenced on the strength of this check.
        if (auto p = checkEngine(engine_))
            fail(p->field, p->message);
        // Kept as the garage keeps it: the unit by its key.
        return keptTexts(*engineOf(engine_));
    }

private:
    std::size_t number_;
    const json& object_;
    Engine engine_;

    [[noreturn]] void fail(std::string_view fieldName, const std::string& what) const
    {
        throw ShareError(0, std::string(fieldName),
                         "Refused: " + describe("engine", number_, engine_.name, fieldName) + " " + what + ".", number_);
    }

    std::string text(std::string_view key, const json& v) const
    {
        if (!v.is_string())
            fail(key, "is " + typeName(v) + ", not a text");
        return v.get<std::string>();
    }

    // at is a prefix such as "point 3: " that narrows the message down within a field; it stays
    // empty for the rev limit.
    std::string number(std::string_view key, const json& v, const std::string& at = {}) const
    {
        if (!v.is_binary())
            fail(key, at + "is " + typeName(v) + ", not a number");
        const std::string token = tokenOf(v);
        const auto plain = plainDecimal(token);
        if (!plain)
            fail(key, at + shownToken(token) + " has more digits than a table takes");
        return *plain;
    }

    void readPoints(const json& list)
    {
        if (!list.is_array())
            fail(enginefield::points, "is " + typeName(list) + ", not a list");
        // Tested before the loop, so that an overlong list is refused without reading a single
        // point.
        if (list.size() > engine::kMostPoints)
            fail(enginefield::points, "has more than " + std::to_string(engine::kMostPoints) + " points");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string at = "point " + std::to_string(i + 1) + ": ";
            const json& p = list[i];
            if (!p.is_array() || p.size() != 2)
                fail(enginefield::points, at + "is " + (p.is_array() ? "a list of " + std::to_string(p.size()) +
                                                                           (p.size() == 1 ? " value" : " values")
                                                                     : typeName(p)) +
                                              ", not [rpm, torque or power]");
            // A brace list is evaluated left to right, so a fault in the rpm is reported before
            // one in the torque or power.
            engine_.points.push_back({number(enginefield::points, p[0], at), number(enginefield::points, p[1], at)});
        }
    }
};

// The reference points into doc and lives as long as doc does. Errors carry number 0, since the
// missing field belongs to the document and not to a setup.
const json& member(const json& doc, std::string_view key, std::string_view what)
{
    const auto it = doc.find(key);
    if (it == doc.end())
        throw ShareError(0, std::string(key), "Refused: field \"" + std::string(key) + "\" is missing" +
                                                  std::string(what) + ".");
    return *it;
}

} // namespace

namespace {

// A kept decimal text as a JSON number token: JSON has no leading zeros.
std::string jsonNumber(std::string_view text)
{
    // Without a point the whole text counts as the part before it. One digit is left there, as
    // JSON needs: "007.5" becomes "7.5", "000" becomes "0", and "0.25" stays as it is.
    const std::size_t whole = std::min(text.find('.'), text.size());
    std::size_t zeros = 0;
    while (zeros + 1 < whole && text[zeros] == '0')
        ++zeros;
    return std::string(text.substr(zeros));
}

} // namespace

std::string engineObject(const Engine& e, std::size_t indent)
{
    // At indent 4, keys stand after 6 spaces, points after 8 and the closing brace after 4.
    const std::string in(indent + 2, ' ');
    std::string out = "{";
    // value is JSON text already, so strings must be quoted before they are passed in. The comma
    // is written ahead of a member, not after it, so none is left behind the last one.
    const auto member = [&](std::string_view key, const std::string& value, bool first = false) {
        out += first ? "\n" : ",\n";
        out += in;
        out += nlohmann::ordered_json(std::string(key)).dump();
        out += ": ";
        out += value;
    };
    // dump() adds the quotes and escapes and, with its default settings, throws on text that is
    // not valid UTF-8.
    const auto text = [](const std::string& t) { return nlohmann::ordered_json(t).dump(); };
    member(enginefield::name, text(e.name), true);
    member(enginefield::notes, text(e.notes));
    member(enginefield::unit, text(e.unit));
    member(enginefield::revLimit, e.revLimit.empty() ? "null" : jsonNumber(e.revLimit));
    std::string points = "[";
    for (std::size_t k = 0; k < e.points.size(); ++k) {
        points += k == 0 ? "\n" : ",\n";
        points += in + "  [" + jsonNumber(e.points[k].rpm) + ", " + jsonNumber(e.points[k].value) + "]";
    }
    points += e.points.empty() ? "]" : "\n" + in + "]";
    member(enginefield::points, points);
    return out + "\n" + std::string(indent, ' ') + "}";
}

std::string exportShared(const std::vector<Setup>& setups, const std::vector<Engine>& engines)
{
    // Written as the text nlohmann's dump(2) gives for the document, member
    // by member: a document of thousands of setups built as one JSON value
    // first took longer than reading them from the garage. A table's points
    // are a line each, their numbers the decimal texts kept.
    std::string out = "{\n  \"format\": " + nlohmann::ordered_json(kFormatName).dump() +
                      ",\n  \"version\": " + std::to_string(kFormatVersion) + ",\n  \"setups\": [";
    // Takes a JSON value and dumps it, unlike the lambda of the same name in engineObject. The key
    // is written without escaping, which suits the field and input names used here.
    const auto member = [&out](std::string_view key, const nlohmann::ordered_json& value, bool first = false) {
        out += first ? "\n      \"" : ",\n      \"";
        out += key;
        out += "\": ";
        out += value.dump();
    };
    for (std::size_t i = 0; i < setups.size(); ++i) {
        const Setup& s = setups[i];
        out += i == 0 ? "\n    {" : ",\n    {";
        member(field::name, s.name, true);
        member(field::car, s.car);
        member(field::track, s.track);
        member(field::date, s.date);
        member(field::surface, s.surface);
        // The shortest text that reads back as the double nearest n/10 is
        // n/10 itself: one decimal at most.
        member(field::temperature,
               s.temperatureTenths ? nlohmann::ordered_json(*s.temperatureTenths / 10.0) : nlohmann::ordered_json());
        member(field::notes, s.notes);
        // An empty engine is left out, while an absent temperature is written as null. SetupReader
        // takes either way for both.
        if (!s.engine.empty())
            member(field::engine, s.engine);
        // Tenths go out as a decimal and come back exactly: 305 is written as 30.5, which
        // scaledExact at scale 1 reads as 305. Other inputs are written whole and read at scale 0.
        for (const calc::InputInfo& info : calc::kInputs) {
            const std::int32_t v = s.inputs[calc::indexOf(info.input)];
            member(info.name, info.kind == calc::InputKind::tyreTenths ? nlohmann::ordered_json(v / 10.0)
                                                                       : nlohmann::ordered_json(v));
        }
        out += "\n    }";
    }
    out += setups.empty() ? "]" : "\n  ]";
    // Written only when there are engines: a document of setups alone
    // reads as it did before engines.
    if (!engines.empty())
        out += ",\n  \"engines\": [";
    for (std::size_t i = 0; i < engines.size(); ++i) {
        out += i == 0 ? "\n    " : ",\n    ";
        out += engineObject(engines[i], 4);
    }
    out += engines.empty() ? "\n}\n" : "\n  ]\n}\n";
    return out;
}

std::string exportSetups(const std::vector<Setup>& setups)
{
    // The setups keep the engine names they carry; only the engine objects are not written.
    return exportShared(setups, {});
}

Shared parseShared(std::string_view text, std::string_view nameForUnnamed)
{
    if (text.size() > kMaxShareBytes)
        throw ShareError(0, "", "Refused: the document is larger than " + std::to_string(kMaxShareBytes >> 20) +
                                    " MiB.");
    Builder builder;
    // Text after the end of the document is refused too. The result is false both for a syntax
    // error and when a callback returned false, and builder.error then holds the cause.
    const bool ok = json::sax_parse(text.begin(), text.end(), &builder);
    if (!ok || builder.error)
        throw builder.error ? *builder.error : ShareError(0, "", "Refused: the document is not valid JSON.");
    const json& doc = builder.root;
    if (!doc.is_object())
        throw ShareError(0, "", "Refused: the document is " + typeName(doc) + ", not an object.");

    // Pointers into builder.root, which lives until the function ends and is not changed from here
    // on. All forms of a document fill objects, so the reading further down is the same for them.
    std::vector<const json*> objects, engineObjects;
    // A single setup or a veltrane-calc document may name an engine; a
    // document of version 1 carries none.
    bool withEngines = true;
    if (doc.contains("format")) {
        const json& format = doc["format"];
        if (!format.is_string() || format.get<std::string>() != kFormatName)
            throw ShareError(0, "format", "Refused: field \"format\" is not \"" + std::string(kFormatName) + "\".");
        const json& version = member(doc, "version", "");
        // A version that is not a number leaves an empty Scaled and gets the same message as 0 or
        // 1.5. Since the value counts and not its spelling, 2.0 is taken as 2.
        const Scaled v = version.is_binary() ? scaledExact(tokenOf(version), 0) : Scaled{};
        if (!v.value || *v.value < 1)
            throw ShareError(0, "version", "Refused: field \"version\" is not a format version.");
        if (*v.value > kFormatVersion)
            throw ShareError(0, "version", "Refused: the document is of format version " + std::to_string(*v.value) +
                                               ", written by a newer Veltrane; this one reads up to version " +
                                               std::to_string(kFormatVersion) + ".");
        // For version 1 this makes "engines" an unknown field of the document and keeps
        // SetupReader from taking a setup's engine.
        withEngines = *v.value >= kFirstVersionWithEngines;
        for (const auto& [key, value] : doc.items())
            if (key != "format" && key != "version" && key != "setups" && (key != "engines" || !withEngines))
                throw ShareError(0, key, "Refused: field \"" + key + "\" is not part of format version " +
                                             std::to_string(*v.value) + ".");
        const json& list = member(doc, "setups", "");
        if (!list.is_array())
            throw ShareError(0, "setups", "Refused: field \"setups\" is " + typeName(list) + ", not a list.");
        if (list.size() > kMaxSharedSetups)
            throw ShareError(0, "setups", "Refused: more than " + std::to_string(kMaxSharedSetups) + " setups.");
        for (const json& s : list)
            objects.push_back(&s);
        if (withEngines && doc.contains("engines")) {
            const json& engines = doc["engines"];
            if (!engines.is_array())
                throw ShareError(0, "engines", "Refused: field \"engines\" is " + typeName(engines) + ", not a list.");
            if (engines.size() > kMaxSharedEngines)
                throw ShareError(0, "engines", "Refused: more than " + std::to_string(kMaxSharedEngines) + " engines.");
            for (const json& e : engines)
                engineObjects.push_back(&e);
        }
    } else if (doc.contains("command") && doc.contains("setup")) {
        // Other members of such a document are not looked at. A "setup" without a "command" goes
        // to the last branch instead, where the whole document is read as one setup.
        objects.push_back(&doc["setup"]); // a veltrane-calc document
    } else {
        objects.push_back(&doc);
    }

    Shared shared;
    for (std::size_t i = 0; i < objects.size(); ++i)
        shared.setups.push_back(SetupReader(i + 1, *objects[i], nameForUnnamed, withEngines).read());
    // The keys are views of names inside shared.setups, so the map is filled only after that
    // vector has stopped growing. If setups 1 and 3 are both "Hall", setup 3 is refused and the
    // message points to setup 1. Two unnamed setups that both took nameForUnnamed clash in the
    // same way.
    std::map<std::string_view, std::size_t> first;
    for (std::size_t i = 0; i < shared.setups.size(); ++i) {
        const auto [it, fresh] = first.emplace(shared.setups[i].name, i + 1);
        if (!fresh)
            throw ShareError(i + 1, std::string(field::name),
                             "Refused: " + describe(i + 1, shared.setups[i].name, field::name) +
                                 " is the name of setup " + std::to_string(it->second) + " too.");
    }
    // Setup engine names are not compared with this list, so a document from exportSetups can name
    // engines it does not carry and still be read.
    for (std::size_t i = 0; i < engineObjects.size(); ++i)
        shared.engines.push_back(EngineReader(i + 1, *engineObjects[i]).read());
    // Engines are counted apart from setups, so a setup and an engine may share a name.
    std::map<std::string_view, std::size_t> firstEngine;
    for (std::size_t i = 0; i < shared.engines.size(); ++i) {
        const auto [it, fresh] = firstEngine.emplace(shared.engines[i].name, i + 1);
        if (!fresh)
            throw ShareError(0, std::string(enginefield::name),
                             "Refused: " + describe("engine", i + 1, shared.engines[i].name, enginefield::name) +
                                 " is the name of engine " + std::to_string(it->second) + " too.",
                             i + 1);
    }
    return shared;
}

std::vector<Setup> parseSetups(std::string_view text, std::string_view nameForUnnamed)
{
    // Engines in the document are still read and checked before they are dropped, so a faulty one
    // refuses the setups as well.
    return parseShared(text, nameForUnnamed).setups;
}

Shared readSharedFile(const std::filesystem::path& file, std::string_view nameForUnnamed)
{
    // errno is handed over as an argument at the point of failure, before building the message can
    // change it.
    const auto cannot = [&](int err) {
        return ShareError(0, "", "Cannot read \"" + file.string() + "\": " + std::strerror(err) + ".");
    };
    const auto tooLarge = [&] {
        return ShareError(0, "", "Refused: \"" + file.string() + "\" is larger than " +
                                     std::to_string(kMaxShareBytes >> 20) + " MiB.");
    };
    // Not blocking in open: a FIFO no one writes to would wait for good.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw cannot(errno);
    // Declared as soon as the descriptor is known to be open, so it is closed on every way out
    // below, including a refusal thrown by parseShared.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw cannot(errno);
    // Opening a directory for reading succeeds and only read() would fail, so it is turned away
    // here with the matching error.
    if (S_ISDIR(st.st_mode))
        throw cannot(EISDIR);
    // st_size tells the length of a regular file; pipes and devices are held to the limit by the
    // read loop.
    if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > kMaxShareBytes)
        throw tooLarge();
    // From here a pipe is read as it comes (one with no writer is at its end).
    const int flags = ::fcntl(fd, F_GETFL);
    // With O_NONBLOCK left on, a pipe whose writer has sent nothing yet would make read() fail
    // with EAGAIN instead of waiting.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw cannot(errno);
    std::string text;
    // In pieces up to one byte over the limit: a pipe or a growing file has
    // no size to ask for first.
    char buf[1 << 16];
    // Goes on only while the limit is not passed, so text ends at most one buffer, 65536 bytes,
    // above kMaxShareBytes however much the source would give. A document of exactly
    // kMaxShareBytes goes round once more, meets the end and is accepted.
    while (text.size() <= kMaxShareBytes) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            // A signal came before any byte was read, so nothing is lost by trying again.
            if (errno == EINTR)
                continue;
            throw cannot(errno);
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
    if (text.size() > kMaxShareBytes)
        throw tooLarge();
    return parseShared(text, nameForUnnamed);
}

std::vector<Setup> readSetupsFile(const std::filesystem::path& file, std::string_view nameForUnnamed)
{
    return readSharedFile(file, nameForUnnamed).setups;
}

} // namespace garage
