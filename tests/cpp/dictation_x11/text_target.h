#pragma once

// A small GTK window with one text field, run in a child process so that the clipboard and the
// keystrokes cross process boundaries as they do for a real application. The child reports every
// change of its field; the test can clear the field, have the child own the clipboard with a
// text, and ask what the child reads from the clipboard.

#include <optional>
#include <string>
#include <sys/types.h>

namespace dictation_x11 {

class TextTarget {
public:
    // Forks the child; the caller must not have initialised GTK yet.
    static TextTarget* start();
    ~TextTarget();

    // The X program name, and the WM_CLASS class GTK derives from it.
    static constexpr char const* PROGRAM = "quorel-target";
    static constexpr char const* CLASS = "Quorel-target";

    void clear_field();
    void copy(std::string const& text);
    // Asks the child to read the clipboard; its answer comes through poll().
    void request_clipboard();

    // Reads what the child reported so far, without waiting (more than a moment for input).
    void poll();
    std::string const& field() const { return m_field; }
    std::optional<std::string> const& clipboard() const { return m_clipboard; }
    int copies_acknowledged() const { return m_copies; }
    // The window has had the keyboard focus.
    bool focused() const { return m_focused; }

private:
    TextTarget(pid_t pid, int to_child, int from_child)
        : m_pid(pid)
        , m_to_child(to_child)
        , m_from_child(from_child)
    {
    }
    void send(char tag, std::string const& body);

    pid_t m_pid;
    int m_to_child;
    int m_from_child;
    std::string m_buffer;
    std::string m_field;
    std::optional<std::string> m_clipboard;
    int m_copies { 0 };
    bool m_focused { false };
};

} // namespace dictation_x11
