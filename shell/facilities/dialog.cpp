#include <shell/facilities/dialog.h>

#include <shell/app_handle.h>
#include <shell/facilities/call_args.h>

#include <gtk/gtk.h>

namespace shell::facilities {

namespace {

enum class Answer { Null, YesIsTrue };

// The parent a dialog is modal to: the calling window, unless it is a floating panel (an
// override-redirect popup cannot own a dialog).
GtkWindow* parent_of(Invocation const& call)
{
    auto* window = GTK_WINDOW(call.app->native_window(call.window_label));
    if (!window || gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL)
        return nullptr;
    return window;
}

GtkMessageType message_type(std::optional<std::string> const& kind)
{
    if (kind == "warning")
        return GTK_MESSAGE_WARNING;
    if (kind == "error")
        return GTK_MESSAGE_ERROR;
    return GTK_MESSAGE_INFO;
}

void add_filters(GtkFileChooser* chooser, nlohmann::json const& filters)
{
    if (!filters.is_array())
        return;
    for (auto const& f : filters) {
        if (!f.is_object() || !f.contains("extensions") || !f["extensions"].is_array())
            continue;
        auto* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.value("name", std::string()).c_str());
        for (auto const& ext : f["extensions"]) {
            if (!ext.is_string())
                continue;
            auto e = ext.get<std::string>();
            if (e == "*") {
                gtk_file_filter_add_pattern(filter, "*");
                continue;
            }
            // Patterns are case-sensitive; match "WAV" as well as "wav".
            std::string pattern = "*.";
            for (char c : e) {
                unsigned char u = static_cast<unsigned char>(c);
                if (std::isalpha(u))
                    pattern += std::string("[") + static_cast<char>(std::tolower(u)) + static_cast<char>(std::toupper(u)) + "]";
                else
                    pattern += c;
            }
            gtk_file_filter_add_pattern(filter, pattern.c_str());
        }
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

// Where a save starts when the page names no folder: the user's Downloads folder, else home,
// never the process's working folder (the checkout, when started from a terminal).
std::string default_save_folder()
{
    std::error_code ec;
    char const* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (downloads && std::filesystem::is_directory(downloads, ec))
        return downloads;
    return g_get_home_dir();
}

void apply_default_path(GtkFileChooser* chooser, std::optional<std::string> const& default_path, GtkFileChooserAction action)
{
    bool const names_folder = default_path && std::filesystem::path(*default_path).has_parent_path();
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE && !names_folder)
        gtk_file_chooser_set_current_folder(chooser, default_save_folder().c_str());
    if (!default_path || default_path->empty())
        return;
    std::filesystem::path path(*default_path);
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
        return;
    }
    if (path.has_parent_path() && std::filesystem::is_directory(path.parent_path(), ec))
        gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE)
        gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
    else if (std::filesystem::exists(path, ec))
        gtk_file_chooser_set_filename(chooser, path.c_str());
}

class DialogFacility final : public Plugin {
public:
    std::string_view name() const override { return "dialog"; }

    void handle(Invocation call) override
    {
        auto args = CallArgs::of(call);
        if (!args) {
            call.responder.reject(args.error());
            return;
        }
        auto const& c = call.command;
        if (c == "message")
            message_dialog(call, args.value(), { { "okLabel", GTK_RESPONSE_OK, "OK" } }, Answer::Null);
        else if (c == "ask")
            message_dialog(call, args.value(), { { "noLabel", GTK_RESPONSE_NO, "No" }, { "yesLabel", GTK_RESPONSE_YES, "Yes" } }, Answer::YesIsTrue);
        else if (c == "confirm")
            message_dialog(call, args.value(), { { "cancelLabel", GTK_RESPONSE_CANCEL, "Cancel" }, { "okLabel", GTK_RESPONSE_OK, "OK" } }, Answer::YesIsTrue);
        else if (c == "open" || c == "save")
            file_dialog(call, args.value());
        else
            reject_unsupported(call);
    }

private:
    struct Button {
        char const* argument;
        GtkResponseType response;
        char const* fallback;
    };

    struct PendingMessage {
        Responder responder;
        Answer answer;
    };

    void message_dialog(Invocation& call, CallArgs const& args, std::vector<Button> const& buttons, Answer answer)
    {
        auto title = args.optional_text("title");
        auto text = args.optional_text("message");
        auto kind = args.optional_text("kind");
        if (!title || !text || !kind) {
            call.responder.reject(!title ? title.error() : !text ? text.error() : kind.error());
            return;
        }
        auto* parent = parent_of(call);
        auto flags = GtkDialogFlags(GTK_DIALOG_DESTROY_WITH_PARENT | (parent ? GTK_DIALOG_MODAL : 0));
        // "%s": the texts are the page's, never a format.
        auto* dialog = gtk_message_dialog_new(parent, flags, message_type(kind.value()), GTK_BUTTONS_NONE, "%s", title->value_or("").c_str());
        if (text.value() && !text.value()->empty())
            gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.value()->c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), title->value_or("").c_str());
        for (auto const& button : buttons) {
            auto label = args.optional_text(button.argument);
            std::string shown = label && label.value() && !label.value()->empty() ? *label.value() : button.fallback;
            gtk_dialog_add_button(GTK_DIALOG(dialog), shown.c_str(), button.response);
        }
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), buttons.back().response);

        auto* pending = new PendingMessage { std::move(call.responder), answer };
        g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
            std::unique_ptr<PendingMessage> pending(static_cast<PendingMessage*>(data));
            if (pending->answer == Answer::Null)
                pending->responder.resolve(nullptr);
            else
                pending->responder.resolve(response == GTK_RESPONSE_YES || response == GTK_RESPONSE_OK);
            gtk_widget_destroy(GTK_WIDGET(d));
        }),
            pending);
        gtk_widget_show_all(dialog);
        gtk_window_present(GTK_WINDOW(dialog));
    }

    struct PendingFile {
        Responder responder;
        bool multiple;
    };

    void file_dialog(Invocation& call, CallArgs const& args)
    {
        bool const save = call.command == "save";
        auto title = args.optional_text("title");
        auto default_path = args.optional_text("defaultPath");
        auto multiple = args.optional_boolean("multiple");
        auto directory = args.optional_boolean("directory");
        if (!title || !default_path || !multiple || !directory) {
            call.responder.reject(!title ? title.error() : !default_path ? default_path.error() : !multiple ? multiple.error() : directory.error());
            return;
        }
        auto action = save ? GTK_FILE_CHOOSER_ACTION_SAVE : directory->value_or(false) ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
        auto* chooser = gtk_file_chooser_native_new(title->value_or(save ? "Save" : "Open").c_str(), parent_of(call), action, nullptr, nullptr);
        auto* files = GTK_FILE_CHOOSER(chooser);
        bool const many = !save && multiple->value_or(false);
        gtk_file_chooser_set_select_multiple(files, many);
        if (save)
            gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
        add_filters(files, args.value("filters"));
        apply_default_path(files, default_path.value(), action);

        auto* pending = new PendingFile { std::move(call.responder), many };
        g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
            std::unique_ptr<PendingFile> pending(static_cast<PendingFile*>(data));
            nlohmann::json result = nullptr;
            if (response == GTK_RESPONSE_ACCEPT) {
                auto* chooser = GTK_FILE_CHOOSER(d);
                GSList* names = gtk_file_chooser_get_filenames(chooser);
                auto list = nlohmann::json::array();
                for (GSList* n = names; n; n = n->next) {
                    list.push_back(static_cast<char const*>(n->data));
                    g_free(n->data);
                }
                g_slist_free(names);
                // open answers a list; save answers one path.
                if (!list.empty())
                    result = pending->multiple || gtk_file_chooser_get_action(chooser) != GTK_FILE_CHOOSER_ACTION_SAVE ? list : list[0];
            }
            pending->responder.resolve(std::move(result));
            g_object_unref(d);
        }),
            pending);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    }
};

} // namespace

std::unique_ptr<Plugin> dialog_facility() { return std::make_unique<DialogFacility>(); }

} // namespace shell::facilities
