#include "LineReader.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "Console.h"

#ifdef TSCRIPT_HAVE_LIBEDIT
#include <dlfcn.h>
#include <histedit.h>
#endif

namespace tscript {

namespace {

class PlainReader final : public LineReader {
public:
    Status Read(const std::string& prompt, std::string& line) override {
        if (interactive_) {
            StdOut().Write(prompt);
            StdOut().Flush();
        }
        switch (StdIn().ReadLine(line)) {
            case Input::Status::Line: return Status::Line;
            case Input::Status::End: return Status::End;
            case Input::Status::Interrupted: break;
        }
        if (interactive_) StdOut().Write("\n");
        return Status::Interrupted;
    }
    bool Interactive() const override { return interactive_; }

private:
    bool interactive_ = StdIn().Interactive();
};

#ifdef TSCRIPT_HAVE_LIBEDIT

// libedit is opened when a REPL at a terminal first needs it, not linked:
// loading it and the libraries it needs would cost every run of a script
// about a third of tscript's start-up. Where it cannot be opened, the REPL
// reads plain lines.
struct EditLibrary {
    decltype(&::el_init) el_init;
    decltype(&::el_end) el_end;
    decltype(&::el_set) el_set;
    decltype(&::el_wset) el_wset;
    decltype(&::el_get) el_get;
    decltype(&::el_gets) el_gets;
    decltype(&::el_source) el_source;
    decltype(&::history_init) history_init;
    decltype(&::history_end) history_end;
    decltype(&::history) history;

    // Null when the library or one of its functions is missing. Opened
    // once and kept: a REPL ends with the process.
    static const EditLibrary* Open() {
        static const EditLibrary* const library = Load();
        return library;
    }

private:
    static const EditLibrary* Load() {
        void* handle = dlopen(TSCRIPT_LIBEDIT_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return nullptr;
        static EditLibrary library;
        bool complete = true;
        auto bind = [&](auto& function, const char* name) {
            void* symbol = dlsym(handle, name);
            complete = complete && symbol;
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol);
        };
        bind(library.el_init, "el_init");
        bind(library.el_end, "el_end");
        bind(library.el_set, "el_set");
        bind(library.el_wset, "el_wset");
        bind(library.el_get, "el_get");
        bind(library.el_gets, "el_gets");
        bind(library.el_source, "el_source");
        bind(library.history_init, "history_init");
        bind(library.history_end, "history_end");
        bind(library.history, "history");
        if (!complete) {
            dlclose(handle);
            return nullptr;
        }
        return &library;
    }
};

class EditReader final : public LineReader {
public:
    explicit EditReader(const EditLibrary& library)
        : lib_(library), editor_(lib_.el_init("tscript", stdin, stdout, stderr)), history_(lib_.history_init()) {
        if (!Ready()) return;
        HistEvent event;
        lib_.history(history_, &event, H_SETSIZE, 1000);
        lib_.history(history_, &event, H_SETUNIQUE, 1);
        if (const char* home = std::getenv("HOME"); home && *home) {
            path_ = std::string(home) + "/.tscript_history";
            lib_.history(history_, &event, H_LOAD, path_.c_str());
        }
        lib_.el_set(editor_, EL_CLIENTDATA, this);
        lib_.el_set(editor_, EL_EDITOR, "emacs");
        lib_.el_set(editor_, EL_PROMPT, &EditReader::Prompt);
        lib_.el_set(editor_, EL_HIST, lib_.history, history_);
        // Ctrl-C arrives as a key while a line is edited, so that it drops
        // the line instead of interrupting a read.
        lib_.el_set(editor_, EL_SETTY, "-d", "-isig", nullptr);
        // The wide form keeps the names as given; the narrow one copies them
        // and never frees the copies.
        lib_.el_wset(editor_, EL_ADDFN, L"tscript-drop-line", L"Drop the entry being typed", &EditReader::OnCtrlC);
        lib_.el_set(editor_, EL_BIND, "^C", "tscript-drop-line", nullptr);
        lib_.el_set(editor_, EL_BIND, "^R", "em-inc-search-prev", nullptr);
        // The arrow keys of ANSI terminals, whatever the terminal database says.
        for (const char* prefix : {"\033[", "\033O"}) {
            const std::string p(prefix);
            lib_.el_set(editor_, EL_BIND, (p + "A").c_str(), "ed-prev-history", nullptr);
            lib_.el_set(editor_, EL_BIND, (p + "B").c_str(), "ed-next-history", nullptr);
            lib_.el_set(editor_, EL_BIND, (p + "C").c_str(), "ed-next-char", nullptr);
            lib_.el_set(editor_, EL_BIND, (p + "D").c_str(), "ed-prev-char", nullptr);
        }
        lib_.el_source(editor_, nullptr);  // the user's ~/.editrc
    }

    ~EditReader() override {
        if (editor_) lib_.el_end(editor_);
        if (history_) lib_.history_end(history_);
    }
    bool Ready() const { return editor_ && history_; }
    EditReader(const EditReader&) = delete;
    EditReader& operator=(const EditReader&) = delete;

    Status Read(const std::string& prompt, std::string& line) override {
        StdOut().Flush();
        prompt_ = prompt;
        dropped_ = false;
        // The terminal goes into edit mode before the prompt shows, so that
        // no key typed after the prompt reaches the terminal's own line
        // discipline (where Ctrl-C is a signal and Ctrl-D gets lost).
        lib_.el_set(editor_, EL_PREP_TERM, 1);
        int count = 0;
        const char* text = lib_.el_gets(editor_, &count);
        // A Ctrl-C that came as a signal (typed ahead while the terminal was
        // not yet in edit mode) drops the line too.
        if (dropped_ || gInterrupted) return Status::Interrupted;
        if (!text || count <= 0) return Status::End;
        line.assign(text, static_cast<size_t>(count));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        return Status::Line;
    }

    void Remember(const std::string& line) override {
        if (line.empty()) return;
        HistEvent event;
        lib_.history(history_, &event, H_ENTER, line.c_str());
        // Saved at once, so that a REPL that is killed keeps what was typed.
        if (!path_.empty()) lib_.history(history_, &event, H_SAVE, path_.c_str());
    }

    bool Interactive() const override { return true; }

private:
    static EditReader& Of(EditLine* editor) {
        void* self = nullptr;
        EditLibrary::Open()->el_get(editor, EL_CLIENTDATA, &self);
        return *static_cast<EditReader*>(self);
    }
    static char* Prompt(EditLine* editor) { return Of(editor).prompt_.data(); }
    static unsigned char OnCtrlC(EditLine* editor, int) {
        Of(editor).dropped_ = true;
        std::fputs("^C\r\n", stdout);
        return CC_NEWLINE;
    }

    const EditLibrary& lib_;
    EditLine* editor_;
    History* history_;
    std::string path_;
    std::string prompt_;
    bool dropped_ = false;
};

#endif

}  // namespace

std::unique_ptr<LineReader> LineReader::ForStandardInput() {
#ifdef TSCRIPT_HAVE_LIBEDIT
    if (isatty(0) == 1 && isatty(1) == 1) {
        if (const EditLibrary* library = EditLibrary::Open()) {
            auto editor = std::make_unique<EditReader>(*library);
            if (editor->Ready()) return editor;
        }
    }
#endif
    return std::make_unique<PlainReader>();
}

}  // namespace tscript
