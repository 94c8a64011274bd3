// Downloads the page starts: each waits for the user to choose where it goes
// in a save dialog (the suggested name, in the user's download folder).
// WebKit writes into a folder of the shell's own beside the chosen file, and
// the file is moved into place only once the transfer is complete, so a
// cancelled or failed download leaves every existing file as it was, and a
// file is replaced only when the user has said so in the dialog.

#include <glib/gstdio.h>
#include <libsoup/soup.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <utility>

#include "shell/gtk/backend_gtk.hpp"

namespace shell::gtk {

namespace {

// One download from the user's choice to its end. Owned by the download's
// "finished" handler, which runs once for every download, also a failed or
// cancelled one.
class Download {
 public:
  Download(WebKitDownload* download, std::string target)
      : download_(WEBKIT_DOWNLOAD(g_object_ref(download))),
        target_(std::move(target)),
        replace_(g_file_test(target_.c_str(), G_FILE_TEST_EXISTS)) {}
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;
  ~Download() {
    if (!staging_.empty()) g_rmdir(staging_.c_str());  // empty unless the file could not be moved
  }

  // Lets WebKit write into a new folder beside the target that only this
  // user can enter, so nothing WebKit creates or cleans up is anyone's file.
  bool stage() {
    GMallocPtr<char> folder(g_path_get_dirname(target_.c_str()));
    GMallocPtr<char> pattern(g_build_filename(folder.get(), ".zelvo-download-XXXXXX", nullptr));
    if (g_mkdtemp_full(pattern.get(), S_IRWXU) == nullptr) return false;
    staging_ = pattern.get();
    GMallocPtr<char> name(g_path_get_basename(target_.c_str()));
    staged_file_ = GMallocPtr<char>(g_build_filename(staging_.c_str(), name.get(), nullptr)).get();
    GMallocPtr<char> uri(g_filename_to_uri(staged_file_.c_str(), nullptr, nullptr));
    if (!uri) return false;
    webkit_download_set_destination(download_.get(), uri.get());
    return true;
  }

  void failed() { failed_ = true; }

  // Moves a complete download to the target: over the file that was there
  // when the user agreed to replace it, never over one that came later.
  void finish() {
    if (staging_.empty()) return;
    if (failed_ || !complete()) {
      // WebKit removes what a failed transfer wrote, but takes one that
      // broke off for whole.
      g_unlink(staged_file_.c_str());
      return;
    }
    g_chmod(staged_file_.c_str(), ordinary_file_mode());
    GObjectPtr<GFile> from(g_file_new_for_path(staged_file_.c_str()));
    GObjectPtr<GFile> to(g_file_new_for_path(target_.c_str()));
    const auto flags = replace_ ? G_FILE_COPY_OVERWRITE : G_FILE_COPY_NONE;
    GError* error = nullptr;
    if (!g_file_move(from.get(), to.get(), flags, nullptr, nullptr, nullptr, &error)) {
      GErrorPtr owned(error);
      g_warning("the download stays in %s: %s", staged_file_.c_str(), owned->message);
      staging_.clear();
    }
  }

 private:
  // Whether all the response announced has come; an encoded body's length
  // says nothing of the decoded file's.
  bool complete() const {
    WebKitURIResponse* response = webkit_download_get_response(download_.get());
    if (response == nullptr) return false;
    const guint64 announced = webkit_uri_response_get_content_length(response);
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* encoding = headers != nullptr ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
    if (announced == 0 || (encoding != nullptr && g_ascii_strcasecmp(encoding, "identity") != 0)) return true;
    return webkit_download_get_received_data_length(download_.get()) == announced;
  }

  GObjectPtr<WebKitDownload> download_;
  std::string target_;
  bool replace_;
  std::string staging_;
  std::string staged_file_;
  bool failed_ = false;
};

// Starts a download the user has placed at `target`; false when it cannot.
bool start_saving(WebKitDownload* download, const char* target) {
  auto saving = std::make_unique<Download>(download, target);
  if (!saving->stage()) return false;
  Download* state = saving.release();  // until "finished"
  g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload*, GError*, gpointer data) {
                     static_cast<Download*>(data)->failed();
                   }),
                   state);
  g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* done, gpointer data) {
                     std::unique_ptr<Download> owned(static_cast<Download*>(data));
                     g_signal_handlers_disconnect_by_data(done, data);
                     owned->finish();
                   }),
                   state);
  return true;
}

// The user's download folder, else the home folder.
const char* download_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return folder != nullptr ? folder : g_get_home_dir();
}

// The save dialog of one download, over the web view's window, until the
// user answers it or the download ends first.
class SaveDialog {
 public:
  static void ask(WebKitDownload* download, const char* suggested_name) {
    WebKitWebView* view = webkit_download_get_web_view(download);
    GtkWidget* toplevel = view != nullptr ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
    GtkWindow* parent = toplevel != nullptr && gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
    auto* asked = new SaveDialog(download, parent);  // until dropped
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(asked->dialog_.get());
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_folder(chooser, download_folder());
    gtk_file_chooser_set_current_name(chooser, suggested_name != nullptr ? suggested_name : "download");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog*, int response, gpointer data) {
                       static_cast<SaveDialog*>(data)->answered(response);
                     }),
                     asked);
    g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload*, gpointer data) {
                       auto* unanswered = static_cast<SaveDialog*>(data);
                       gtk_native_dialog_hide(GTK_NATIVE_DIALOG(unanswered->dialog_.get()));
                       unanswered->drop();
                     }),
                     asked);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  }

  SaveDialog(const SaveDialog&) = delete;
  SaveDialog& operator=(const SaveDialog&) = delete;

 private:
  SaveDialog(WebKitDownload* download, GtkWindow* parent)
      : dialog_(gtk_file_chooser_native_new("Save the download", parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr,
                                            nullptr)),
        download_(WEBKIT_DOWNLOAD(g_object_ref(download))) {}

  // The download goes where the user chose, or nowhere.
  void answered(int response) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog_.get());
    GMallocPtr<char> target(response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(chooser) : nullptr);
    drop();
    if (!target) {
      webkit_download_cancel(download_.get());
    } else if (!start_saving(download_.get(), target.get())) {
      g_warning("the download cannot be saved beside %s", target.get());
      webkit_download_cancel(download_.get());
    }
  }

  // Ends this dialog's part; it goes once the signal now running is over.
  void drop() {
    g_signal_handlers_disconnect_by_data(dialog_.get(), this);
    g_signal_handlers_disconnect_by_data(download_.get(), this);
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE, +[](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, this,
        +[](gpointer dropped) { delete static_cast<SaveDialog*>(dropped); });
  }

  GObjectPtr<GtkFileChooserNative> dialog_;
  GObjectPtr<WebKitDownload> download_;
};

}  // namespace

void save_downloads_where_the_user_chooses(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                     g_signal_connect(download, "decide-destination",
                                      G_CALLBACK(+[](WebKitDownload* deciding, const char* suggested_name,
                                                     gpointer) -> gboolean {
                                        SaveDialog::ask(deciding, suggested_name);
                                        return TRUE;  // the download waits for the answer
                                      }),
                                      nullptr);
                   }),
                   nullptr);
}

}  // namespace shell::gtk
