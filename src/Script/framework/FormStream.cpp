/*
 * Writes components as blocks of text, from object to end, and reads such text back into them.
 * Writing asks a component for its published properties and leaves out unstored and default
 * values. Reading runs in stages: TFormLexer makes tokens, TFormParser turns the whole text into
 * entries, CheckObject compares them with the component, and only then does ApplyObject call the
 * setters, relying on that check. During this last stage a thread-local pointer offers the
 * caller's handler table through CurrentHandlers.
 */
#include "Script/framework/FormStream.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "Script/framework/CharCase.h"
#include "Script/framework/Properties.h"

namespace fw {

namespace {

// Kept per thread, so reads on different threads do not see each other's table. It is null while
// no read is applying values or when the read was given no handlers.
thread_local const THandlerTable* tCurrentHandlers = nullptr;

// Installs the handler table of a form for the time it is applied.
class THandlerScope {
public:
    // Remembers the previous table, so a read started from inside a setter gets its own and then
    // gives the outer one back. A null table is installed too and hides the outer one.
    explicit THandlerScope(const THandlerTable* table) noexcept : saved_(tCurrentHandlers) {
        tCurrentHandlers = table;
    }
    // Runs during unwinding as well, so a setter that throws leaves no stale pointer behind.
    ~THandlerScope() { tCurrentHandlers = saved_; }
    THandlerScope(const THandlerScope&) = delete;
    THandlerScope& operator=(const THandlerScope&) = delete;

private:
    const THandlerTable* saved_;
};

// Plain ASCII ranges, independent of the locale. The lexer and IsIdentifier share these tests, so
// a name accepted for writing is read back as one token.
bool IsIdentStart(char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c) noexcept { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

bool SameText(std::string_view a, std::string_view b) noexcept {
    // The sizes are compared first because std::equal takes the second range to be at least as
    // long as the first.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

bool IsIdentifier(std::string_view s) noexcept {
    return !s.empty() && IsIdentStart(s[0]) && std::all_of(s.begin(), s.end(), IsIdentChar);
}

// A printable form of one byte for a message.
std::string ShowChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) return std::string("'") + c + "'";
    return "#" + std::to_string(u);
}

// Never returns, so a function with a result may end in this call, as Next does.
[[noreturn]] void FormError(int line, const std::string& message) {
    throw Exception(Format("Form error at line %d: %s", {line, message}));
}

// ---------------------------------------------------------------- lexer

enum class TFormTokenKind { Ident, Integer, String, Symbol, End };

struct TFormToken {
    TFormTokenKind Kind;
    std::string Text;  // identifier, digits, decoded string, or the symbol
    int Line;
};

// Keeps only a view, so the text must outlive the lexer; the tokens own copies of their text.
class TFormLexer {
public:
    explicit TFormLexer(std::string_view text) : text_(text) {}

    // The first character decides the kind. A sign is a symbol of its own, so -5 arrives as two
    // tokens, and 12ab as the integer 12 and the identifier ab. At the end of the text, further
    // calls give End again.
    TFormToken Next() {
        SkipBlanks();
        if (pos_ >= text_.size()) return {TFormTokenKind::End, {}, line_};
        const char c = text_[pos_];
        if (IsIdentStart(c)) {
            const size_t start = pos_;
            while (pos_ < text_.size() && IsIdentChar(text_[pos_])) ++pos_;
            return {TFormTokenKind::Ident, std::string(text_.substr(start, pos_ - start)), line_};
        }
        if (IsDigit(c)) {
            const size_t start = pos_;
            while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
            return {TFormTokenKind::Integer, std::string(text_.substr(start, pos_ - start)), line_};
        }
        if (c == '\'' || c == '#') return {TFormTokenKind::String, ReadString(), line_};
        if (c == '=' || c == ':' || c == '+' || c == '-') {
            ++pos_;
            return {TFormTokenKind::Symbol, std::string(1, c), line_};
        }
        FormError(line_, "unexpected character " + ShowChar(c));
    }

private:
    void SkipBlanks() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            // A line is counted at each line feed and at a carriage return that no line feed
            // follows, so the pair of both counts once.
            if (c == '\n' || (c == '\r' && (pos_ + 1 >= text_.size() || text_[pos_ + 1] != '\n'))) {
                ++line_;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                return;
            }
            ++pos_;
        }
    }

    // Quoted pieces and #N pieces written without a gap form one string.
    std::string ReadString() {
        // For example, 'It''s'#10'ok' gives It's, a line feed and ok. A blank ends the string, and
        // further strings are joined by ReadProp at a plus sign.
        std::string value;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\'') {
                ++pos_;
                for (;;) {
                    // A line break may not stand inside the quotes; it has to be written as #10 or
                    // #13.
                    if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r')
                        FormError(line_, "unterminated string");
                    const char d = text_[pos_++];
                    // A quote closes the piece unless another follows at once; such a pair stands
                    // for one quote character.
                    if (d != '\'') {
                        value += d;
                    } else if (pos_ < text_.size() && text_[pos_] == '\'') {
                        value += '\'';
                        ++pos_;
                    } else {
                        break;
                    }
                }
            } else if (c == '#') {
                ++pos_;
                const size_t start = pos_;
                unsigned code = 0;
                while (pos_ < text_.size() && IsDigit(text_[pos_])) {
                    code = code * 10 + static_cast<unsigned>(text_[pos_] - '0');
                    ++pos_;
                    // Tested after each digit, so the code never gets past 2559 and a long run of
                    // digits cannot overflow it.
                    if (code > 255) FormError(line_, "character code after # is above 255");
                }
                if (pos_ == start) FormError(line_, "digits expected after #");
                value += static_cast<char>(code);
            } else {
                break;
            }
        }
        return value;
    }

    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
};

// ---------------------------------------------------------------- parser

enum class TValueKind { Ident, Integer, String };

// Value holds digits with an optional minus, the decoded string or the identifier. Kind is needed
// to tell the string 'True' from the word True.
struct TPropEntry {
    std::string Name;
    TValueKind Kind;
    std::string Value;
    int Line;
};

// Name stays empty for a block that is headed by a class alone.
struct TObjectEntry {
    std::string Name;
    std::string ClassName;
    int Line;
    std::vector<TPropEntry> Props;
};

// Works with one token of lookahead: token_ is the next token not yet used, and each reading
// method leaves it on the first token after its own part.
class TFormParser {
public:
    // Loads the first token, so an illegal character at the start of the text raises from the
    // constructor.
    explicit TFormParser(std::string_view text) : lexer_(text) { Advance(); }

    std::vector<TObjectEntry> ReadObjects() {
        std::vector<TObjectEntry> objects;
        while (token_.Kind != TFormTokenKind::End) objects.push_back(ReadObject());
        return objects;
    }

private:
    void Advance() { token_ = lexer_.Next(); }

    bool AtWord(std::string_view word) const {
        return token_.Kind == TFormTokenKind::Ident && SameText(token_.Text, word);
    }
    bool AtSymbol(char c) const { return token_.Kind == TFormTokenKind::Symbol && token_.Text[0] == c; }

    [[noreturn]] void Expected(const std::string& what) const {
        std::string found;
        switch (token_.Kind) {
            case TFormTokenKind::End: found = "the end of the form"; break;
            case TFormTokenKind::String: found = "a string"; break;
            default: found = "\"" + token_.Text + "\""; break;
        }
        FormError(token_.Line, what + " expected but " + found + " found");
    }

    std::string ReadIdent(const std::string& what) {
        if (token_.Kind != TFormTokenKind::Ident) Expected(what);
        // The text is moved out before Advance replaces the token.
        std::string text = std::move(token_.Text);
        Advance();
        return text;
    }

    TObjectEntry ReadObject() {
        TObjectEntry object;
        object.Line = token_.Line;
        if (!AtWord("object")) Expected("\"object\"");
        Advance();
        // Whether this is a name or a class shows only at the next token: "object Box: TPanel"
        // gives both, "object TPanel" just the class.
        std::string first = ReadIdent("a component name or class");
        if (AtSymbol(':')) {
            Advance();
            object.Name = std::move(first);
            object.ClassName = ReadIdent("a class name");
        } else {
            object.ClassName = std::move(first);
        }
        // A text that stops early ends this loop too, because ReadProp finds no identifier at the
        // End token and raises.
        while (!AtWord("end")) {
            if (AtWord("object")) FormError(token_.Line, "nested objects are not supported");
            object.Props.push_back(ReadProp());
        }
        Advance();
        return object;
    }

    TPropEntry ReadProp() {
        TPropEntry prop;
        prop.Line = token_.Line;
        prop.Name = ReadIdent("a property name or \"end\"");
        if (!AtSymbol('=')) Expected("\"=\"");
        Advance();
        if (token_.Kind == TFormTokenKind::Ident) {
            prop.Kind = TValueKind::Ident;
            prop.Value = std::move(token_.Text);
            Advance();
        } else if (token_.Kind == TFormTokenKind::Integer || AtSymbol('-')) {
            prop.Kind = TValueKind::Integer;
            // Blanks after the minus are skipped by the lexer, so "- 5" is stored as -5. The
            // number stays text and its range is not checked here.
            if (AtSymbol('-')) {
                prop.Value = "-";
                Advance();
                if (token_.Kind != TFormTokenKind::Integer) Expected("digits");
            }
            prop.Value += token_.Text;
            Advance();
        } else if (token_.Kind == TFormTokenKind::String) {
            prop.Kind = TValueKind::String;
            prop.Value = std::move(token_.Text);
            Advance();
            // Joins a string spread over several lines, the form in which QuoteFormString writes
            // multi-line text.
            while (AtSymbol('+')) {
                Advance();
                if (token_.Kind != TFormTokenKind::String) Expected("a string");
                prop.Value += token_.Text;
                Advance();
            }
        } else {
            Expected("a value");
        }
        return prop;
    }

    TFormLexer lexer_;
    TFormToken token_{TFormTokenKind::End, {}, 1};
};

// ---------------------------------------------------------------- writer

const char* TypeWord(TPropType type) {
    // Completes the message "<property> expects ..." that CheckObject raises for a value of the
    // wrong kind.
    switch (type) {
        case TPropType::Boolean: return "True or False";
        case TPropType::Integer: return "an integer";
        case TPropType::String: return "a string";
        case TPropType::Component: return "a component name or nil";
        case TPropType::Event: return "a handler name or nil";
    }
    return "a value";
}

// A name the form can carry as an identifier; nil is the absent reference.
std::string StorableName(const std::string& name, const std::string& what) {
    // Other names would not come back from the text: one with a blank splits into two tokens, and
    // nil is read as no reference.
    if (!IsIdentifier(name) || SameText(name, "nil"))
        throw Exception(Format("Cannot store %s named \"%s\" in a form", {what, name}));
    return name;
}

// Appends as it goes, so an exception leaves a partial block in out; WriteComponent and WriteForm
// discard their local string in that case.
void WriteObject(TComponent& component, std::string& out) {
    out += "object ";
    // Without a name the header is the class alone, which ReadComponent accepts and ReadForm
    // refuses.
    if (!component.Name().empty()) out += StorableName(component.Name(), "a component") + ": ";
    out += component.ClassName();
    out += '\n';
    for (const TPropInfo& prop : component.PublishedProperties()) {
        if (!prop.Stored) continue;
        std::string raw;  // the value as the default compares with it
        std::string text;  // the value as the form writes it
        switch (prop.Type) {
            case TPropType::Component: {
                TComponent* target = prop.GetComponent ? prop.GetComponent() : nullptr;
                // The form stores a reference by name only, so a target without one cannot be
                // expressed.
                if (target && target->Name().empty())
                    throw Exception(Format("Cannot store the reference %s to an unnamed component", {prop.Name}));
                raw = target ? StorableName(target->Name(), "a component") : "nil";
                text = raw;
                break;
            }
            case TPropType::Event:
                raw = prop.Get ? prop.Get() : std::string();
                // An event without a handler is empty in raw form but needs a word in the text,
                // because the parser demands a value after the equals sign.
                text = raw.empty() ? "nil" : StorableName(raw, "a handler");
                break;
            case TPropType::String:
                raw = prop.Get ? prop.Get() : std::string();
                text = QuoteFormString(raw);
                break;
            case TPropType::Boolean:
            case TPropType::Integer:
                raw = prop.Get ? prop.Get() : std::string();
                text = raw;
                break;
        }
        // The raw value is compared, so a string default is matched without quotes and an unset
        // event as the empty string. A property without a default is written whatever its value.
        if (prop.Default && *prop.Default == raw) continue;
        out += "  ";
        out += prop.Name;
        out += " = ";
        out += text;
        out += '\n';
    }
    out += "end\n";
}

// ---------------------------------------------------------------- reader

const TPropInfo* FindProp(const std::vector<TPropInfo>& props, const std::string& name) {
    // The result points into props, so callers keep that list in a local variable while they use
    // it. Null means that no property has the name.
    for (const TPropInfo& p : props)
        if (SameText(p.Name, name)) return &p;
    return nullptr;
}

// Whether a reference name will be found once the form's components exist.
using TNameCheck = std::function<bool(const std::string&)>;

// Checks one block against the component's properties before anything is set.
void CheckObject(const TObjectEntry& object, TComponent& component, const TReadOptions& options,
                 const TNameCheck& known) {
    // Class names must match exactly, whereas property names are matched without regard to case.
    if (object.ClassName != component.ClassName())
        FormError(object.Line, Format("\"%s\" is a %s, not a %s",
                                      {object.Name, std::string(component.ClassName()), object.ClassName}));
    const std::vector<TPropInfo> props = component.PublishedProperties();
    std::set<std::string> seen;
    for (const TPropEntry& entry : object.Props) {
        const TPropInfo* prop = FindProp(props, entry.Name);
        if (!prop)
            FormError(entry.Line, Format("%s has no property \"%s\"", {object.ClassName, entry.Name}));
        // The set holds the component's own spelling, so Width and WIDTH in one block count as the
        // same property.
        if (!seen.insert(prop->Name).second)
            FormError(entry.Line, Format("property %s is given twice", {prop->Name}));
        bool fits = false;
        switch (prop->Type) {
            case TPropType::Boolean:
                fits = entry.Kind == TValueKind::Ident && (SameText(entry.Value, "True") || SameText(entry.Value, "False"));
                break;
            case TPropType::Integer:
                fits = entry.Kind == TValueKind::Integer;
                break;
            case TPropType::String:
                fits = entry.Kind == TValueKind::String;
                break;
            case TPropType::Component:
            case TPropType::Event:
                fits = entry.Kind == TValueKind::Ident;
                break;
        }
        if (!fits) FormError(entry.Line, Format("%s expects %s", {prop->Name, TypeWord(prop->Type)}));
        const bool isNil = SameText(entry.Value, "nil");
        // The caller supplies the rule for known names, because ReadForm also accepts names that
        // its own text defines.
        if (prop->Type == TPropType::Component && !isNil && !known(entry.Value))
            FormError(entry.Line, Format("%s: no component named \"%s\"", {prop->Name, entry.Value}));
        if (prop->Type == TPropType::Event && !isNil &&
            !(options.Handlers && options.Handlers->Contains(entry.Value)))
            FormError(entry.Line, Format("%s: no handler named \"%s\" is bound", {prop->Name, entry.Value}));
        // References have a setter of their own. This test is what lets ApplyObject call either
        // setter without checking it for null.
        if ((prop->Type == TPropType::Component ? !prop->SetComponent : !prop->Set))
            FormError(entry.Line, Format("property %s cannot be set", {prop->Name}));
    }
}

// Needs entries that CheckObject has accepted, as it dereferences the result of FindProp directly.
// Values are set in the order of the text, so a setter that throws leaves the earlier values in
// place.
void ApplyObject(const TObjectEntry& object, TComponent& component, const TComponent* root) {
    const std::vector<TPropInfo> props = component.PublishedProperties();
    for (const TPropEntry& entry : object.Props) {
        const TPropInfo& prop = *FindProp(props, entry.Name);
        const bool isNil = entry.Kind == TValueKind::Ident && SameText(entry.Value, "nil");
        switch (prop.Type) {
            case TPropType::Boolean:
                // Evens out the letters' case, so the setter gets exactly True or False.
                prop.Set(SameText(entry.Value, "True") ? "True" : "False");
                break;
            case TPropType::Component: {
                TComponent* target = isNil || !root ? nullptr : root->FindComponent(entry.Value);
                // The name passed the check, but setters and the rename in ReadComponent have run
                // since. A lookup that fails now still raises with its line instead of clearing
                // the reference.
                if (!isNil && !target)
                    FormError(entry.Line, Format("%s: no component named \"%s\"", {prop.Name, entry.Value}));
                prop.SetComponent(target);
                break;
            }
            case TPropType::Event:
                prop.Set(isNil ? std::string() : entry.Value);
                break;
            case TPropType::Integer:
            case TPropType::String:
                prop.Set(entry.Value);
                break;
        }
    }
}

}  // namespace

const THandlerTable* CurrentHandlers() noexcept { return tCurrentHandlers; }

std::string QuoteFormString(std::string_view value) {
    // The loop would write nothing for an empty value, and the property would then have no value
    // to parse.
    if (value.empty()) return "''";
    std::string out;
    out.reserve(value.size() + 2);
    // Tells whether a quoted piece is open. Bytes from 0x20 to 0x7E go inside quotes, the others
    // outside as #N, so a, line feed, b becomes 'a'#10 + with 'b' on the next line. UTF-8 text is
    // written byte by byte: é gives #195#169.
    bool quoted = false;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) {
            if (!quoted) out += '\'';
            quoted = true;
            out += c;
            if (c == '\'') out += '\'';
        } else {
            if (quoted) out += '\'';
            quoted = false;
            out += '#';
            out += std::to_string(u);
            // Keep a multi-line text readable: one form line per text line.
            if (c == '\n' && i + 1 < value.size()) out += " +\n    ";
        }
    }
    if (quoted) out += '\'';
    return out;
}

std::string WriteComponent(TComponent& component) {
    std::string out;
    WriteObject(component, out);
    return out;
}

std::string WriteForm(const TComponent& root) {
    // Writes the components in index order and no block for root itself; ReadForm is given its
    // root by the caller.
    std::string out;
    for (int i = 0; i < root.ComponentCount(); ++i) WriteObject(*root.Components(i), out);
    return out;
}

void ReadComponent(std::string_view text, TComponent& component, const TReadOptions& options,
                   const TComponent* root) {
    std::vector<TObjectEntry> objects = TFormParser(text).ReadObjects();
    if (objects.size() != 1)
        FormError(objects.empty() ? 1 : objects[1].Line, "exactly one object expected");
    const TObjectEntry& object = objects.front();
    // References are searched in the owner unless the caller names a root. With neither, nil is
    // the only reference accepted.
    if (!root) root = component.Owner();
    CheckObject(object, component, options,
                [root](const std::string& name) { return root && root->FindComponent(name); });
    THandlerScope scope(options.Handlers);
    // Renamed after the check, so a rejected text leaves the component as it was. A block without
    // a name keeps the current one.
    if (!object.Name.empty()) component.SetName(object.Name);
    ApplyObject(object, component, root);
}

void ReadForm(std::string_view text, TComponent& root, const TReadOptions& options) {
    const std::vector<TObjectEntry> objects = TFormParser(text).ReadObjects();

    std::set<std::string> names;
    for (const TObjectEntry& object : objects) {
        if (object.Name.empty()) FormError(object.Line, "a form's objects need names");
        if (!names.insert(object.Name).second)
            FormError(object.Line, Format("the object \"%s\" is given twice", {object.Name}));
    }
    // A name is known if this text defines it or root already has it, so blocks may refer to each
    // other in any order.
    const TNameCheck known = [&](const std::string& name) {
        return names.count(name) != 0 || root.FindComponent(name) != nullptr;
    };

    // Find or create every component first, so that references may point
    // forward; what this read created goes again if a later step fails.
    std::vector<std::unique_ptr<TComponent>> created;
    // Runs parallel to objects: targets[i] receives the values of objects[i].
    std::vector<TComponent*> targets;
    try {
        for (const TObjectEntry& object : objects) {
            // A component that root already has is reused and changed in place; a factory is
            // needed only for the others.
            TComponent* component = root.FindComponent(object.Name);
            if (!component) {
                const TComponentFactory* factory = options.Classes ? options.Classes->Find(object.ClassName) : nullptr;
                if (!factory)
                    FormError(object.Line, Format("no component \"%s\" and no class %s to create it",
                                                  {object.Name, object.ClassName}));
                component = (*factory)(&root);
                if (!component) FormError(object.Line, Format("the class %s created nothing", {object.ClassName}));
                // Root must be the owner, because the pointers held in created are released to it
                // at the end.
                if (component->Owner() != &root) {
                    // Not ours to keep or to release unless nobody owns it.
                    if (!component->Owner()) delete component;
                    FormError(object.Line, Format("the class %s did not create its component in the form",
                                                  {object.ClassName}));
                }
                // Registered before SetName, so the component is deleted again if that call
                // throws.
                created.emplace_back(component);
                component->SetName(object.Name);
            }
            targets.push_back(component);
        }
        // All blocks are checked before the first is applied, so a mistake in the last one changes
        // no property. If a setter throws later, the created components go, but those that existed
        // before keep the values set so far.
        for (size_t i = 0; i < objects.size(); ++i) CheckObject(objects[i], *targets[i], options, known);
        // Unwinding ends this scope before the catch block runs, so the previous table is back in
        // place when the created components are deleted.
        THandlerScope scope(options.Handlers);
        for (size_t i = 0; i < objects.size(); ++i) ApplyObject(objects[i], *targets[i], &root);
    } catch (...) {
        while (!created.empty()) created.pop_back();  // last created first
        throw;
    }
    for (auto& c : created) c.release();  // now owned by root alone
}

}  // namespace fw
