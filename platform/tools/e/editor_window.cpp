#include "editor_window.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cstring>

#include "dos/codepage.h"
#include "dos/error_names.h"
#include "dos/os2err.h"
#include "dos/paths.h"
#include "pm/pmwin.h"
#include "pm/session.h"
#include "pm/windows.h"

namespace system_editor {

namespace {

constexpr char kCaption[] = "System Editor";
constexpr char kUntitled[] = "Untitled";

ULONG CodePage() { return os2::dos::CurrentCodePage(); }

// An OS/2 name or path as the window shows it (UTF-8).
std::string Shown(std::string_view os2Text) {
  return os2::dos::Os2NameToHost(os2Text, CodePage()).value_or(std::string(os2Text));
}

std::string LastComponent(std::string_view path) {
  const size_t slash = path.find_last_of("\\:");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A lone CR (one not before an LF) would become a line break in the
// document and come back as CR LF; it is shown as the symbol for CR, which
// no code page of the drives holds, and written back as CR.
constexpr QChar kCarriageReturnSymbol(0x240D);

QString DocumentTextOf(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QLatin1Char('\r'), kCarriageReturnSymbol);
  return shown;
}

// The document's text with '\n' between lines. Its raw form keeps every
// character as typed or read (the plain-text form would turn no-break
// spaces, a letter of code page 850, into blanks).
std::string DocumentText(const QPlainTextEdit& edit) {
  QString raw = edit.document()->toRawText();
  raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  raw.replace(QChar::LineSeparator, QLatin1Char('\n'));
  raw.replace(kCarriageReturnSymbol, QLatin1Char('\r'));
  return raw.toStdString();
}

QAction* AddCommand(QMenu* menu, const char* name, const char* text, QKeySequence::StandardKey key) {
  QAction* action = menu->addAction(os2::pm::QtText(text));
  action->setObjectName(QString::fromLatin1(name));
  if (key != QKeySequence::UnknownKey) action->setShortcut(key);
  return action;
}

// The Find dialog: one entry field (object name "text"), Find (1) and
// Cancel (2).
class FindDialog final : public QDialog {
 public:
  FindDialog(QWidget* owner, const QString& last) : QDialog(owner) {
    setObjectName(QStringLiteral("find"));
    setWindowTitle(QStringLiteral("Find"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(os2::pm::QtText("~Find:"), this);
    text_ = new QLineEdit(last, this);
    text_->setObjectName(QStringLiteral("text"));
    text_->setMinimumWidth(260);
    label->setBuddy(text_);
    layout->addWidget(label);
    layout->addWidget(text_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* find = buttons->addButton(os2::pm::QtText("~Find"), QDialogButtonBox::AcceptRole);
    find->setObjectName(QString::number(DID_OK));
    find->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QString::number(DID_CANCEL));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
  }
  QString Text() const { return text_->text(); }

 private:
  QLineEdit* text_;
};

}  // namespace

EditorWindow::EditorWindow() : text_(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("e"));
  text_->setObjectName(QStringLiteral("text"));
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(QFont(QStringLiteral("Monospace")));
  setCentralWidget(text_);
  BuildMenus();
  connect(text_->document(), &QTextDocument::modificationChanged, this, [this] { UpdateTitle(); });
  resize(640, 440);
  UpdateTitle();
}

void EditorWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(os2::pm::QtText("~File"));
  connect(AddCommand(file, "new", "~New", QKeySequence::New), &QAction::triggered, this, [this] { NewText(); });
  connect(AddCommand(file, "open", "~Open...", QKeySequence::Open), &QAction::triggered, this, [this] { OpenFile(); });
  connect(AddCommand(file, "save", "~Save", QKeySequence::Save), &QAction::triggered, this, [this] { Save(); });
  connect(AddCommand(file, "saveas", "Save ~as...", QKeySequence::UnknownKey), &QAction::triggered, this,
          [this] { SaveAs(); });
  file->addSeparator();
  connect(AddCommand(file, "exit", "E~xit", QKeySequence::UnknownKey), &QAction::triggered, this, [this] { close(); });

  QMenu* edit = menuBar()->addMenu(os2::pm::QtText("~Edit"));
  QAction* undo = AddCommand(edit, "undo", "~Undo", QKeySequence::Undo);
  edit->addSeparator();
  QAction* cut = AddCommand(edit, "cut", "Cu~t", QKeySequence::Cut);
  QAction* copy = AddCommand(edit, "copy", "~Copy", QKeySequence::Copy);
  QAction* paste = AddCommand(edit, "paste", "~Paste", QKeySequence::Paste);
  edit->addSeparator();
  QAction* find = AddCommand(edit, "find", "~Find...", QKeySequence::Find);
  connect(undo, &QAction::triggered, text_, &QPlainTextEdit::undo);
  connect(cut, &QAction::triggered, text_, &QPlainTextEdit::cut);
  connect(copy, &QAction::triggered, text_, &QPlainTextEdit::copy);
  connect(paste, &QAction::triggered, text_, &QPlainTextEdit::paste);
  connect(find, &QAction::triggered, this, [this] { Find(); });
  undo->setEnabled(false);
  cut->setEnabled(false);
  copy->setEnabled(false);
  connect(text_, &QPlainTextEdit::undoAvailable, undo, &QAction::setEnabled);
  connect(text_, &QPlainTextEdit::copyAvailable, cut, &QAction::setEnabled);
  connect(text_, &QPlainTextEdit::copyAvailable, copy, &QAction::setEnabled);
}

void EditorWindow::UpdateTitle() {
  const std::string name = fileName_.empty() ? kUntitled : Shown(LastComponent(fileName_));
  setWindowTitle(QString::fromStdString(name + " - " + kCaption));
}

ULONG EditorWindow::Box(const std::string& text, ULONG id, ULONG style) {
  return WinMessageBox(HWND_DESKTOP, os2::pm::WinHandleOf(this), text.c_str(), kCaption, id, style | MB_MOVEABLE);
}

// --- Opening ------------------------------------------------------------------------------

// The name is taken as the drive holds it ("notes.txt" opens C:\NOTES.TXT).
bool EditorWindow::OpenAtStart(std::string_view path) {
  os2::dos::ResolvedPath resolved;
  if (APIRET rc = os2::dos::ResolvePath(path, resolved)) {
    Box(Shown(path) + " cannot be opened.\n" + os2::dos::DescribeError(rc), kBoxCannotOpen, MB_OK | MB_ERROR);
    return false;
  }
  return Load(resolved.Os2Path(), true);
}

bool EditorWindow::Load(const std::string& path, bool missingIsNew) {
  std::string bytes;
  const APIRET rc = ReadTextFile(path, bytes);
  if (rc == ERROR_FILE_NOT_FOUND && missingIsNew) {
    ShowText(path, DecodedText{});
    return true;
  }
  if (rc != NO_ERROR) {
    Box(Shown(path) + " cannot be opened.\n" + os2::dos::DescribeError(rc), kBoxCannotOpen, MB_OK | MB_ERROR);
    return false;
  }
  const DecodedText decoded = DecodeText(bytes, CodePage());
  ShowText(path, decoded);
  if (decoded.undefinedBytes)
    Box(Shown(path) + " holds bytes that code page " + std::to_string(CodePage()) +
            " has no character for; they are shown as \xEF\xBF\xBD and would be saved as \"?\".",
        kBoxUndefinedBytes, MB_OK | MB_WARNING);
  return true;
}

void EditorWindow::ShowText(const std::string& path, const DecodedText& decoded) {
  fileName_ = path;
  format_ = decoded.format;
  text_->setPlainText(DocumentTextOf(decoded.text));
  text_->document()->setModified(false);
  UpdateTitle();
}

bool EditorWindow::ChooseFile(bool saving, std::string& path) {
  FILEDLG dialog;
  dialog.fl = FDS_CENTER | (saving ? FDS_SAVEAS_DIALOG | FDS_ENABLEFILELB : FDS_OPEN_DIALOG);
  const std::string start = saving && !fileName_.empty() ? fileName_ : "*.*";
  std::strncpy(dialog.szFullFile, start.c_str(), sizeof dialog.szFullFile - 1);
  if (!WinFileDlg(HWND_DESKTOP, os2::pm::WinHandleOf(this), &dialog) || dialog.lReturn != DID_OK) return false;
  path = dialog.szFullFile;
  return true;
}

bool EditorWindow::NewText() {
  if (!AskToSaveChanges()) return false;
  ShowText({}, DecodedText{});
  return true;
}

bool EditorWindow::OpenFile() {
  if (!AskToSaveChanges()) return false;
  std::string path;
  if (!ChooseFile(false, path)) return false;
  return Load(path, false);
}

// --- Saving -------------------------------------------------------------------------------

bool EditorWindow::Save() { return fileName_.empty() ? SaveAs() : WriteTo(fileName_); }

bool EditorWindow::SaveAs() {
  std::string path;
  if (!ChooseFile(true, path)) return false;
  return MayReplace(path) && WriteTo(path);
}

// Another file of that name is only replaced when the user says so.
bool EditorWindow::MayReplace(const std::string& path) {
  os2::dos::ResolvedPath target;
  if (os2::dos::ResolvePath(path, target) != NO_ERROR || !target.exists) return true;
  if (!fileName_.empty() && os2::dos::NamesEqual(target.Os2Path(), fileName_)) return true;
  return Box(Shown(target.Os2Path()) + " exists.\nReplace it?", kBoxReplaceFile,
             MB_YESNO | MB_WARNING | MB_DEFBUTTON2) == MBID_YES;
}

bool EditorWindow::WriteTo(const std::string& path) {
  const EncodedText encoded = EncodeText(DocumentText(*text_), format_, CodePage());
  if (encoded.unencodable > 0) {
    const std::string question =
        "The text holds " + std::to_string(encoded.unencodable) + " character(s) that code page " +
        std::to_string(CodePage()) + " has no form for (the first, \"" + encoded.firstUnencodable +
        "\", on line " + std::to_string(encoded.firstUnencodableLine) + ").\nSave them as \"?\"?";
    if (Box(question, kBoxUnencodable, MB_YESNO | MB_WARNING | MB_DEFBUTTON2) != MBID_YES) return false;
  }
  if (APIRET rc = WriteTextFile(path, encoded.bytes)) {
    Box(Shown(path) + " could not be saved; the file on the drive is as it was.\n" + os2::dos::DescribeError(rc),
        kBoxCannotSave, MB_OK | MB_ERROR);
    return false;
  }
  fileName_ = path;
  text_->document()->setModified(false);
  UpdateTitle();
  return true;
}

bool EditorWindow::AskToSaveChanges() {
  // At the end of the run (SIGINT, SIGTERM) questions are answered No.
  if (!text_->document()->isModified() || os2::pm::EndRequested()) return true;
  const std::string name = fileName_.empty() ? kUntitled : Shown(fileName_);
  switch (Box("The text of " + name + " has changed.\nSave the changes?", kBoxSaveChanges,
              MB_YESNOCANCEL | MB_QUERY)) {
    case MBID_YES: return Save();
    case MBID_NO: return true;
    default: return false;
  }
}

void EditorWindow::closeEvent(QCloseEvent* event) {
  if (AskToSaveChanges())
    event->accept();
  else
    event->ignore();
}

// --- Finding ------------------------------------------------------------------------------

bool EditorWindow::Find() {
  FindDialog dialog(this, lastFind_);
  if (os2::pm::RunModalDialog(dialog) != DID_OK || dialog.Text().isEmpty()) return false;
  lastFind_ = dialog.Text();
  return FindNext(lastFind_);
}

bool EditorWindow::FindNext(const QString& text) {
  if (text_->find(text)) return true;
  const QTextCursor before = text_->textCursor();
  text_->moveCursor(QTextCursor::Start);
  if (text_->find(text)) return true;
  text_->setTextCursor(before);
  Box("\"" + text.toStdString() + "\" was not found.", kBoxNotFound, MB_OK | MB_INFORMATION);
  return false;
}

}  // namespace system_editor
