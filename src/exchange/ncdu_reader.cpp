/*
 * Parses the JSON text of an ncdu export in one forward pass and reports folders and entries to
 * the caller's events as they are met. Bytes flow from the descriptor through a fixed buffer in
 * ByteSource, which also counts lines and columns for error messages. Parser checks the outer
 * array step by step, passes over the metadata, then walks the folder arrays with a depth counter
 * in place of recursion. A single entry object is refilled for each info object, so its contents
 * last only until the next one is read. The first departure from the format throws, by which time
 * events may already have received part of the tree.
 */
#include "exchange/ncdu_reader.h"

#include "platform/path_parts.h"

#include <unistd.h>

#include <cerrno>
#include <limits>
#include <string_view>
#include <vector>

namespace quarrion {
namespace {

constexpr size_t kBufferSize = 1 << 16;
// Bytes are returned as 0 to 255, so -1 cannot be mistaken for one of them.
constexpr int kEnd = -1;
// Bounds only the minor version; the major version is compared with 1 exactly.
constexpr std::int64_t kMaxFormatVersion = 10000;
// A longer string is refused before it fills memory.
constexpr size_t kLongestString = kLongestSystemPath;

// The document's bytes with their position; one byte of look-ahead.
class ByteSource {
public:
    // The descriptor is borrowed: it is read from here but not closed.
    explicit ByteSource(int fd) : fd_(fd), buffer_(kBufferSize) {}

    // Returns the next byte without taking it, or kEnd. The cast to unsigned char matters: with a
    // signed char, byte 0xff would come out as -1 and look like the end of the file.
    int peek() {
        if (next_ == end_ && !fill()) return kEnd;
        return static_cast<unsigned char>(buffer_[next_]);
    }
    // Line and column describe the next byte not yet taken, so a newline itself still belongs to
    // the line it ends. At the end of the file nothing moves, and repeated calls keep returning
    // kEnd.
    int take() {
        const int c = peek();
        if (c == kEnd) return c;
        ++next_;
        if (c == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        return c;
    }
    // The next byte that is not JSON white space, not taken.
    int peekToken() {
        // White space is really taken here, so after this call line() and column() give the
        // position of the token itself. Callers that save a position for a later message rely on
        // that.
        for (;;) {
            const int c = peek();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c;
            take();
        }
    }
    std::int64_t line() const { return line_; }
    std::int64_t column() const { return column_; }

    [[noreturn]] void fail(const std::string& reason) const { throw NcduFormatError(line_, column_, reason); }

private:
    // Called only when every buffered byte has been taken, since it overwrites the buffer from the
    // start. A read interrupted by a signal is retried; a read of 0 bytes is the end of the file.
    bool fill() {
        for (;;) {
            const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
            if (got > 0) {
                next_ = 0;
                end_ = static_cast<size_t>(got);
                return true;
            }
            if (got == 0) return false;
            if (errno != EINTR) throw systemError(errno, "cannot read the ncdu file");
        }
    }

    int fd_;
    std::vector<char> buffer_;
    // The unread bytes are those from next_ up to, not including, end_; equal values mean the
    // buffer is used up.
    size_t next_ = 0;
    size_t end_ = 0;
    std::int64_t line_ = 1;
    std::int64_t column_ = 1;
};

// A byte as the reader's messages show it.
std::string shown(int c) {
    if (c == kEnd) return "the end of the file";
    // Printable ASCII other than the space is quoted; the rest is given in hexadecimal, so a
    // newline reads "byte 0x0a".
    if (c >= 0x21 && c < 0x7f) return std::string("'") + static_cast<char>(c) + "'";
    static const char digits[] = "0123456789abcdef";
    return std::string("byte 0x") + digits[c >> 4] + digits[c & 15];
}

// Appends one code point as 1 to 4 bytes: 0x20ac becomes e2 82 ac. The caller has already ruled
// out lone surrogates, and a decoded pair gives at most 0x10ffff, which fits the four-byte form.
void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    }
}

// Methods that read a value leave the source just behind it, so that the caller can look for the
// comma or bracket that follows. expect and failExpecting look at a byte before it is taken, so
// the position they report is that of the byte that did not fit.
class Parser {
public:
    Parser(int fd, NcduEvents& events) : in_(fd), events_(events) {}

    void document() {
        expect('[', "the file to start with '[' (ncdu's export format)");
        const std::int64_t major = wholeNumber("the format's major version");
        if (major != 1) fail("unsupported format version " + std::to_string(major) + " (ncdu writes 1)");
        expect(',', "','");
        const std::int64_t minor = wholeNumber("the format's minor version");
        if (minor > kMaxFormatVersion) fail("unsupported minor format version " + std::to_string(minor));
        expect(',', "','");
        // Only looked at, not taken: skipValue needs the opening brace to know what it is passing
        // over. The same holds for the top folder's bracket, which folders() takes.
        if (in_.peekToken() != '{') failExpecting("the metadata object");
        skipValue();
        expect(',', "','");
        if (in_.peekToken() != '[') failExpecting("the top folder's array");
        folders();
        expect(']', "']' after the top folder");
        // White space may follow the final bracket, any other byte is refused.
        if (in_.peekToken() != kEnd) failExpecting("the end of the file");
    }

private:
    [[noreturn]] void fail(const std::string& reason) { in_.fail(reason); }
    [[noreturn]] void failExpecting(const std::string& what) {
        fail("expected " + what + ", found " + shown(in_.peek()));
    }
    void expect(char c, const std::string& what) {
        if (in_.peekToken() != c) failExpecting(what);
        in_.take();
    }

    // The top folder's array and everything in it, without recursion.
    void folders() {
        // Depth of the deepest folder still open; it becomes -1 when the top folder closes. For
        // [A,[B],f] it goes 0 for A, 1 for B, back to 0 before f, then -1.
        int depth = 0;
        in_.take();  // '['
        beginFolder(depth);
        while (depth >= 0) {
            const int c = in_.peekToken();
            if (c == ']') {
                in_.take();
                // Sent before the depth is tested, so the top folder gets its end event too and
                // each folderBegins is matched by one folderEnds in a complete document.
                events_.folderEnds();
                if (--depth < 0) break;
                continue;
            }
            // The info object was read by beginFolder, so even the first entry has a comma before
            // it. A comma just before ']' fails below, where an entry must start.
            if (c != ',') failExpecting("',' or ']' in a folder's array");
            in_.take();
            const int first = in_.peekToken();
            if (first == '[') {
                in_.take();
                beginFolder(++depth);
            } else if (first == '{') {
                info(/*top=*/false);
                // The receiver gets a reference to the shared entry_, which the next info object
                // overwrites; it has to copy whatever it wants to keep.
                events_.entry(entry_);
            } else {
                failExpecting("an entry ('{' or '[')");
            }
        }
    }

    // The caller has taken the folder's '['. The info object must come first, because the event
    // that opens the folder carries its name and must precede those of its entries.
    void beginFolder(int depth) {
        if (in_.peekToken() != '{') failExpecting("the folder's info object as the first element of its array");
        info(/*top=*/depth == 0);
        events_.folderBegins(entry_, depth);
    }

    // One info object into entry_.
    void info(bool top) {
        // Position of the '{', kept because a missing or unusable name is only known once the
        // whole object has been read.
        const std::int64_t line = in_.line(), column = in_.column();
        in_.take();  // '{'
        // Everything back to absent, keeping the name's buffer.
        std::string name = std::move(entry_.name);
        entry_ = NcduEntry();
        entry_.name = std::move(name);
        entry_.name.clear();
        bool named = false;
        if (in_.peekToken() == '}') {
            in_.take();
        } else {
            for (;;) {
                // The loop comes back here after a comma, so a comma directly before '}' is
                // refused.
                if (in_.peekToken() != '"') failExpecting("a key in quotes");
                string(key_);
                expect(':', "':' after a key");
                field(named);
                const int c = in_.peekToken();
                if (c != ',' && c != '}') failExpecting("',' or '}' in an info object");
                in_.take();
                if (c == '}') break;
            }
        }
        // Keys may come in any order, so the name can be judged only after the closing brace.
        if (!named) throw NcduFormatError(line, column, "an info object without a name");
        checkName(top, line, column);
    }

    // Takes exactly one value, the one after the colon, whatever the key. A key given twice
    // overwrites the earlier value, and the name check then sees the last one.
    void field(bool& named) {
        if (key_ == "name") {
            if (in_.peekToken() != '"') failExpecting("the name in quotes");
            string(entry_.name);
            named = true;
        } else if (key_ == "asize") {
            entry_.asize = wholeNumber("asize as a whole number");
        } else if (key_ == "dsize") {
            entry_.dsize = wholeNumber("dsize as a whole number");
        } else if (key_ == "dev") {
            entry_.dev = identifier("dev as a whole number");
        } else if (key_ == "ino") {
            entry_.ino = identifier("ino as a whole number");
        } else if (key_ == "nlink") {
            entry_.nlink = identifier("nlink as a whole number");
        } else if (key_ == "uid") {
            entry_.uid = identifier("uid as a whole number");
        } else if (key_ == "mode") {
            entry_.mode = identifier("mode as a whole number");
        } else if (key_ == "mtime") {
            entry_.mtime = wholeNumber("mtime as a whole number");
        } else if (key_ == "hlnkc") {
            entry_.hlnkc = boolean("hlnkc");
        } else if (key_ == "read_error") {
            entry_.readError = boolean("read_error");
        } else if (key_ == "notreg") {
            entry_.notreg = boolean("notreg");
        } else if (key_ == "excluded") {
            // A reason in words; early versions wrote a flag.
            const int c = in_.peekToken();
            if (c == '"') {
                string(entry_.excluded);
                // Receivers take an empty reason to mean that the entry was scanned, so an
                // exclusion without words needs some text to stay an exclusion.
                if (entry_.excluded.empty()) entry_.excluded = "pattern";
            } else if (c == 't' || c == 'f') {
                entry_.excluded = boolean("excluded") ? "pattern" : "";
            } else {
                failExpecting("excluded as a string");
            }
        } else {
            skipValue();
        }
    }

    void checkName(bool top, std::int64_t line, std::int64_t column) {
        const std::string& name = entry_.name;
        const auto refuse = [&](const std::string& reason) { throw NcduFormatError(line, column, reason); };
        if (name.find('\0') != std::string::npos) refuse("a name holds a NUL byte");
        if (top) {
            if (name.empty() || name.front() != '/') refuse("the top folder's name is not an absolute path");
            return;
        }
        if (name.empty() || name == "." || name == "..") refuse("an entry has no usable name");
        // An entry's name is a single path component; with a slash, or as "..", it could name a
        // place outside the folder that lists it.
        if (name.find('/') != std::string::npos) refuse("an entry's name holds '/'");
    }

    // A JSON string into out, escapes decoded and other bytes as they are.
    void string(std::string& out) {
        out.clear();
        // The caller has seen the opening quote with peekToken, so this is the quote's own
        // position, used when the string proves too long.
        const std::int64_t line = in_.line(), column = in_.column();
        in_.take();  // '"'
        for (;;) {
            // Counts decoded bytes and is tested before each character, so a string of exactly the
            // limit still passes and out exceeds it by at most one character's bytes. Keys and
            // skipped strings are held to it as well.
            if (out.size() > kLongestString)
                throw NcduFormatError(line, column, "a string longer than " + std::to_string(kLongestString) +
                                                        " bytes, more than any name or path");
            const int c = in_.peek();
            if (c == kEnd) fail("the file ends inside a string");
            if (c == '"') {
                in_.take();
                return;
            }
            if (c < 0x20) fail("a control byte inside a string (" + shown(c) + ")");
            if (c != '\\') {
                out.push_back(static_cast<char>(in_.take()));
                continue;
            }
            in_.take();
            const int e = in_.peek();
            // One-letter escapes break to the take() below the switch, which consumes the letter.
            // The 'u' case has already taken all its bytes, so it continues the loop instead; a
            // break there would swallow the next character.
            switch (e) {
                case '"': out.push_back('"'); break;
                case '\\': out.push_back('\\'); break;
                case '/': out.push_back('/'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'u': {
                    in_.take();
                    std::uint32_t code = hexQuad();
                    if (code >= 0xd800 && code < 0xdc00) {
                        // A surrogate pair stands for one character.
                        if (in_.peek() != '\\') fail("a lone surrogate in a \\u escape");
                        in_.take();
                        if (in_.peek() != 'u') fail("a lone surrogate in a \\u escape");
                        in_.take();
                        const std::uint32_t low = hexQuad();
                        if (low < 0xdc00 || low >= 0xe000) fail("a lone surrogate in a \\u escape");
                        code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                    } else if (code >= 0xdc00 && code < 0xe000) {
                        fail("a lone surrogate in a \\u escape");
                    }
                    appendUtf8(out, code);
                    continue;
                }
                default:
                    fail("an unknown escape \\" + (e == kEnd ? std::string() : std::string(1, static_cast<char>(e))) +
                         " in a string");
            }
            in_.take();
        }
    }

    // Starts just after the 'u' and takes exactly four digits in either case, so the result is at
    // most 0xffff: "20ac" gives 0x20ac.
    std::uint32_t hexQuad() {
        std::uint32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            const int c = in_.peek();
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                fail("expected four hexadecimal digits after \\u, found " + shown(c));
            in_.take();
            code = code * 16 + static_cast<std::uint32_t>(digit);
        }
        return code;
    }

    // A number that must be a whole number from 0 up (JSON's integer form),
    // no larger than limit.
    std::uint64_t wholeNumber(const std::string& what, std::uint64_t limit) {
        int c = in_.peekToken();
        // A minus sign is not a digit, so negative numbers are refused here.
        if (c < '0' || c > '9') failExpecting(what);
        const std::int64_t line = in_.line(), column = in_.column();
        const auto refuse = [&](const std::string& reason) { throw NcduFormatError(line, column, reason); };
        std::uint64_t value = 0;
        bool overflow = false;
        const bool leadingZero = c == '0';
        while (c >= '0' && c <= '9') {
            in_.take();
            const unsigned digit = static_cast<unsigned>(c - '0');
            // Tests value * 10 + digit > limit without computing a product that could wrap. With
            // the limit 9223372036854775807 and value 922337203685477580, the digit 7 passes,
            // while 8 lowers the quotient to 922337203685477579 and overflows. The remaining
            // digits are still taken, so that a fraction or exponent after them is noticed first.
            if (value > (limit - digit) / 10) overflow = true;
            if (!overflow) value = value * 10 + digit;
            c = in_.peek();
        }
        if (leadingZero && value != 0) refuse("a number with a leading zero");
        if (c == '.' || c == 'e' || c == 'E') refuse("expected " + what + ", found a fraction or exponent");
        if (overflow) refuse("a number too large for " + what);
        return value;
    }
    // Sizes, times and versions.
    std::int64_t wholeNumber(const std::string& what) {
        // The limit passed in is the largest signed value, so the cast cannot change the number.
        return static_cast<std::int64_t>(wholeNumber(what, std::numeric_limits<std::int64_t>::max()));
    }
    // Devices, inodes, link counts and user ids: the system's full width.
    std::uint64_t identifier(const std::string& what) {
        return wholeNumber(what, std::numeric_limits<std::uint64_t>::max());
    }

    bool boolean(const std::string& what) {
        const int c = in_.peekToken();
        if (c == 't') {
            literal("true");
            return true;
        }
        if (c == 'f') {
            literal("false");
            return false;
        }
        failExpecting(what + " as true or false");
    }

    // Does not look at what follows the word: in "truex" the x is left for the caller, which finds
    // it where a comma or closing bracket should be.
    void literal(std::string_view word) {
        for (const char expected : word) {
            if (in_.peek() != static_cast<unsigned char>(expected))
                fail("expected " + std::string(word) + ", found " + shown(in_.peek()));
            in_.take();
        }
    }

    // Passes over any JSON value, checking its form; nesting is counted, not
    // recursed into.
    void skipValue() {
        // For {"a":[1]} it holds '}', then '}' and ']', and is emptied by the two closing
        // brackets. Each level of nesting costs one byte.
        std::vector<char> open;  // the closing bracket each open value wants
        for (;;) {
            const int c = in_.peekToken();
            if (c == '{' || c == '[') {
                in_.take();
                open.push_back(c == '{' ? '}' : ']');
                // An empty object or array is a finished value and goes on to the loop below.
                // Otherwise an object's first key is read here, and the outer loop continues with
                // the first value inside.
                if (in_.peekToken() == open.back()) {
                    in_.take();
                    open.pop_back();
                } else {
                    if (open.back() == '}') objectKey();
                    continue;
                }
            } else if (c == '"') {
                // The text is dropped, but decoding it still checks its escapes and length.
                // scratch_ is used so that neither key_ nor entry_ is disturbed.
                string(scratch_);
            } else if (c == 't' || c == 'f') {
                boolean("a value");
            } else if (c == 'n') {
                literal("null");
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                anyNumber();
            } else {
                failExpecting("a value");
            }
            // After a value: the next element, or the end of open values.
            for (;;) {
                // Returns before looking further, so the comma or bracket after the skipped value
                // is left for the caller.
                if (open.empty()) return;
                const int after = in_.peekToken();
                if (after == ',') {
                    in_.take();
                    // Inside an object another key must come before the next value. The break
                    // leaves only the inner loop; the outer one then reads that value, so a comma
                    // before a closing bracket is refused.
                    if (open.back() == '}') objectKey();
                    break;
                }
                if (after != open.back()) failExpecting(std::string("',' or '") + open.back() + "'");
                in_.take();
                open.pop_back();
            }
        }
    }

    void objectKey() {
        if (in_.peekToken() != '"') failExpecting("a key in quotes");
        string(scratch_);
        expect(':', "':' after a key");
    }

    // Checks the form only and converts nothing, so a skipped number may be of any size. The
    // integer part, the fraction and the exponent each need at least one digit.
    void anyNumber() {
        if (in_.peek() == '-') in_.take();
        const auto digits = [this] {
            if (in_.peek() < '0' || in_.peek() > '9') failExpecting("a digit");
            while (in_.peek() >= '0' && in_.peek() <= '9') in_.take();
        };
        digits();
        if (in_.peek() == '.') {
            in_.take();
            digits();
        }
        if (in_.peek() == 'e' || in_.peek() == 'E') {
            in_.take();
            if (in_.peek() == '+' || in_.peek() == '-') in_.take();
            digits();
        }
    }

    ByteSource in_;
    // Held by reference, so the receiver must outlive the parser.
    NcduEvents& events_;
    NcduEntry entry_;
    std::string key_;
    std::string scratch_;
};

}  // namespace

// The message given to AppError includes the position; the bare reason and the numbers are kept as
// well, for callers that word their own message.
NcduFormatError::NcduFormatError(std::int64_t line, std::int64_t column, const std::string& reason)
    : AppError(kErrGeneric, "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason),
      line_(line), column_(column), reason_(reason) {}

// Reading is buffered, so after a failure the descriptor may stand well past the byte the error
// names.
void readNcduExport(int fd, NcduEvents& events) {
    Parser parser(fd, events);
    parser.document();
}

}  // namespace quarrion
