/* A small GTK window with one text field: the application a dictation is typed or pasted into.
 * It talks to the test over its standard streams, one line a message.
 *
 * Out (stdout, JSON lines): {"focus":true} when the window gets the keyboard focus,
 * {"field":TEXT} after every change of the field, {"copied":true} once it owns the clipboard,
 * {"selected":true} once it owns the PRIMARY selection, {"clipboard":TEXT|null} answering "read",
 * {"primary":TEXT|null} answering "read-primary".
 * In (stdin): "clear" empties the field; "copy TEXT" puts TEXT on the clipboard; "select TEXT"
 * puts TEXT on the PRIMARY selection, as highlighting it would; "read" and "read-primary" ask for
 * the clipboard's and PRIMARY's text; "present" raises and focuses the window. End of input ends
 * the program.
 */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static GtkWidget *window;
static GtkWidget *entry;
static GString *input;

/* Writes `text` as a JSON string (UTF-8 passes through; quotes, backslashes, controls escaped). */
static void put_json_string(const char *text)
{
    putchar('"');
    for (const unsigned char *p = (const unsigned char *)text; *p; ++p) {
        if (*p == '"' || *p == '\\')
            printf("\\%c", *p);
        else if (*p < 0x20)
            printf("\\u%04x", *p);
        else
            putchar(*p);
    }
    putchar('"');
}

static void report(const char *key, const char *text)
{
    printf("{\"%s\":", key);
    if (text)
        put_json_string(text);
    else
        fputs("null", stdout);
    puts("}");
    fflush(stdout);
}

static void on_changed(GtkEditable *editable, gpointer data)
{
    (void)data;
    report("field", gtk_entry_get_text(GTK_ENTRY(editable)));
}

static gboolean on_focus_in(GtkWidget *widget, GdkEventFocus *event, gpointer data)
{
    (void)widget;
    (void)event;
    (void)data;
    puts("{\"focus\":true}");
    fflush(stdout);
    return FALSE;
}

static void on_clipboard_text(GtkClipboard *clipboard, const gchar *text, gpointer data)
{
    (void)clipboard;
    (void)data;
    report("clipboard", text);
}

static void on_primary_text(GtkClipboard *clipboard, const gchar *text, gpointer data)
{
    (void)clipboard;
    (void)data;
    report("primary", text);
}

static void command(const char *line)
{
    GtkClipboard *clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    GtkClipboard *primary = gtk_clipboard_get(GDK_SELECTION_PRIMARY);
    if (strcmp(line, "clear") == 0) {
        gtk_entry_set_text(GTK_ENTRY(entry), "");
    } else if (strncmp(line, "copy ", 5) == 0) {
        gtk_clipboard_set_text(clipboard, line + 5, -1);
        puts("{\"copied\":true}");
        fflush(stdout);
    } else if (strncmp(line, "select ", 7) == 0) {
        gtk_clipboard_set_text(primary, line + 7, -1);
        puts("{\"selected\":true}");
        fflush(stdout);
    } else if (strcmp(line, "read") == 0) {
        gtk_clipboard_request_text(clipboard, on_clipboard_text, NULL);
    } else if (strcmp(line, "read-primary") == 0) {
        gtk_clipboard_request_text(primary, on_primary_text, NULL);
    } else if (strcmp(line, "present") == 0) {
        gtk_window_present(GTK_WINDOW(window));
        gtk_widget_grab_focus(entry);
    }
}

static gboolean on_input(GIOChannel *source, GIOCondition condition, gpointer data)
{
    (void)condition;
    (void)data;
    char chunk[4096];
    ssize_t n = read(g_io_channel_unix_get_fd(source), chunk, sizeof chunk);
    if (n <= 0)
        _exit(0); /* the test ended */
    g_string_append_len(input, chunk, n);
    for (;;) {
        char *end = memchr(input->str, '\n', input->len);
        if (!end)
            break;
        *end = '\0';
        command(input->str);
        g_string_erase(input, 0, end - input->str + 1);
    }
    return TRUE;
}

int main(int argc, char **argv)
{
    const char *title = argc > 1 ? argv[1] : "Quorel text target";
    g_set_prgname("quorel-text-target");
    gtk_init(NULL, NULL);
    input = g_string_new(NULL);
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_default_size(GTK_WINDOW(window), 600, 60);
    entry = gtk_entry_new();
    gtk_container_add(GTK_CONTAINER(window), entry);
    g_signal_connect(entry, "changed", G_CALLBACK(on_changed), NULL);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    GIOChannel *channel = g_io_channel_unix_new(STDIN_FILENO);
    g_io_add_watch(channel, G_IO_IN | G_IO_HUP | G_IO_ERR, on_input, NULL);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(entry);
    gtk_window_present(GTK_WINDOW(window));
    gtk_main();
    return 0;
}
