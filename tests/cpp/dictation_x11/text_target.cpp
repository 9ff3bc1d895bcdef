#include "text_target.h"

#include <gtk/gtk.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dictation_x11 {

namespace {

// Messages both ways: one tag byte, a 4-byte length, the bytes.
void write_message(int fd, char tag, std::string const& body)
{
    std::string out(1, tag);
    auto n = static_cast<std::uint32_t>(body.size());
    out.append(reinterpret_cast<char const*>(&n), sizeof n);
    out += body;
    std::size_t done = 0;
    while (done < out.size()) {
        auto w = ::write(fd, out.data() + done, out.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        done += static_cast<std::size_t>(w);
    }
}

// Takes whole messages off the front of `buffer`.
template<typename Handle>
void take_messages(std::string& buffer, Handle handle)
{
    for (;;) {
        if (buffer.size() < 5)
            return;
        std::uint32_t n;
        std::memcpy(&n, buffer.data() + 1, sizeof n);
        if (buffer.size() < 5 + n)
            return;
        handle(buffer[0], buffer.substr(5, n));
        buffer.erase(0, 5 + n);
    }
}

struct Child {
    int to_parent;
    GtkWidget* entry;
    std::string buffer;
};

void report_field(GtkEditable* editable, gpointer data)
{
    auto* child = static_cast<Child*>(data);
    write_message(child->to_parent, 'T', gtk_entry_get_text(GTK_ENTRY(editable)));
}

void report_clipboard(GtkClipboard*, gchar const* text, gpointer data)
{
    auto* child = static_cast<Child*>(data);
    write_message(child->to_parent, text ? 'P' : 'N', text ? text : "");
}

[[noreturn]] void run_child(int from_parent, int to_parent)
{
    g_set_prgname(TextTarget::PROGRAM);
    gtk_init(nullptr, nullptr);
    auto* child = new Child { to_parent, nullptr, {} };
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Quorel test target");
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 60);
    child->entry = gtk_entry_new();
    gtk_container_add(GTK_CONTAINER(window), child->entry);
    g_signal_connect(child->entry, "changed", G_CALLBACK(report_field), child);
    // The X server sends keys to the focused window: the test waits until the field has it.
    g_signal_connect(window, "focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEventFocus*, gpointer data) -> gboolean {
        write_message(static_cast<Child*>(data)->to_parent, 'F', "");
        return FALSE;
    }), child);
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { _exit(0); }), nullptr);

    GIOChannel* channel = g_io_channel_unix_new(from_parent);
    g_io_add_watch(channel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        +[](GIOChannel* source, GIOCondition, gpointer data) -> gboolean {
            auto* child = static_cast<Child*>(data);
            char chunk[4096];
            auto n = ::read(g_io_channel_unix_get_fd(source), chunk, sizeof chunk);
            if (n <= 0)
                _exit(0); // the test ended
            child->buffer.append(chunk, static_cast<std::size_t>(n));
            take_messages(child->buffer, [child](char tag, std::string const& body) {
                GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
                if (tag == 'X') {
                    gtk_entry_set_text(GTK_ENTRY(child->entry), "");
                } else if (tag == 'C') {
                    gtk_clipboard_set_text(clipboard, body.data(), static_cast<gint>(body.size()));
                    write_message(child->to_parent, 'A', "");
                } else if (tag == 'R') {
                    gtk_clipboard_request_text(clipboard, report_clipboard, child);
                }
            });
            return TRUE;
        },
        child);

    gtk_widget_show_all(window);
    gtk_widget_grab_focus(child->entry);
    gtk_window_present(GTK_WINDOW(window));
    gtk_main();
    _exit(0);
}

} // namespace

TextTarget* TextTarget::start()
{
    int down[2], up[2];
    if (::pipe2(down, O_CLOEXEC) != 0 || ::pipe2(up, O_CLOEXEC) != 0)
        return nullptr;
    pid_t pid = ::fork();
    if (pid < 0)
        return nullptr;
    if (pid == 0) {
        ::close(down[1]);
        ::close(up[0]);
        run_child(down[0], up[1]);
    }
    ::close(down[0]);
    ::close(up[1]);
    ::fcntl(up[0], F_SETFL, O_NONBLOCK);
    return new TextTarget(pid, down[1], up[0]);
}

TextTarget::~TextTarget()
{
    ::close(m_to_child); // the child exits when its command pipe closes
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        pollfd none {};
        ::poll(&none, 0, 10);
    }
    ::close(m_from_child);
}

void TextTarget::send(char tag, std::string const& body) { write_message(m_to_child, tag, body); }
void TextTarget::clear_field() { send('X', ""); }
void TextTarget::copy(std::string const& text) { send('C', text); }
void TextTarget::request_clipboard()
{
    m_clipboard.reset();
    send('R', "");
}

void TextTarget::poll()
{
    pollfd fd { m_from_child, POLLIN, 0 };
    ::poll(&fd, 1, 1);
    char chunk[4096];
    for (;;) {
        auto n = ::read(m_from_child, chunk, sizeof chunk);
        if (n <= 0)
            break;
        m_buffer.append(chunk, static_cast<std::size_t>(n));
    }
    take_messages(m_buffer, [this](char tag, std::string const& body) {
        if (tag == 'T')
            m_field = body;
        else if (tag == 'A')
            ++m_copies;
        else if (tag == 'F')
            m_focused = true;
        else if (tag == 'P')
            m_clipboard = body;
        else if (tag == 'N')
            m_clipboard = std::string("<no text>");
    });
}

} // namespace dictation_x11
