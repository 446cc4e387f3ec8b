// WinMessageBox: a modal box with OS/2's buttons, icons, default button and
// Close result, named after its id and its buttons after their results.
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "pm/pm_internal.h"
#include "pm/session.h"

namespace os2::pm {

namespace {

constexpr int kMinimumTextWidth = 200;
constexpr int kMaximumTextWidth = 480;

struct ButtonSpec {
  ULONG result;
  const char* text;
};

// The low four bits pick the set; its order is both the order on screen and the one
// DefaultButtonIndex counts in. Values 9 to 15 give an empty list, which WinMessageBox turns into
// MBID_ERROR before a dialog is built.
std::vector<ButtonSpec> ButtonsOf(ULONG style) {
  switch (style & 0x000F) {
    case MB_OK: return {{MBID_OK, "OK"}};
    case MB_OKCANCEL: return {{MBID_OK, "OK"}, {MBID_CANCEL, "Cancel"}};
    case MB_RETRYCANCEL: return {{MBID_RETRY, "~Retry"}, {MBID_CANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{MBID_ABORT, "~Abort"}, {MBID_RETRY, "~Retry"}, {MBID_IGNORE, "~Ignore"}};
    case MB_YESNO: return {{MBID_YES, "~Yes"}, {MBID_NO, "~No"}};
    case MB_YESNOCANCEL: return {{MBID_YES, "~Yes"}, {MBID_NO, "~No"}, {MBID_CANCEL, "Cancel"}};
    case MB_CANCEL: return {{MBID_CANCEL, "Cancel"}};
    case MB_ENTER: return {{MBID_ENTER, "~Enter"}};
    case MB_ENTERCANCEL: return {{MBID_ENTER, "~Enter"}, {MBID_CANCEL, "Cancel"}};
    default: return {};
  }
}

// What closing the box answers: Cancel, else No, else its first button.
ULONG CloseResult(const std::vector<ButtonSpec>& buttons) {
  // Looping over the wanted results outside makes Cancel win wherever it stands: MB_YESNOCANCEL
  // gives 2, MB_YESNO 7.
  for (ULONG wanted : {MBID_CANCEL, MBID_NO})
    for (const ButtonSpec& button : buttons)
      if (button.result == wanted) return wanted;
  // Reached for OK, Enter and Abort/Retry/Ignore alone; front() needs a list that is not empty.
  return buttons.front().result;
}

// An index past the last button falls back to the first: MB_DEFBUTTON3 with MB_YESNO gives 2,
// which is not below 2, so 0. With both bits set the third button is tried first.
size_t DefaultButtonIndex(ULONG style, size_t count) {
  size_t index = 0;
  if (style & MB_DEFBUTTON3) index = 2;
  else if (style & MB_DEFBUTTON2) index = 1;
  return index < count ? index : 0;
}

// CR, LF, CR LF and LF CR each end one line.
QString BoxText(PCSZ text) {
  QString result;
  const QString source = QtPlainText(text != nullptr ? text : "");
  for (qsizetype i = 0; i < source.size(); ++i) {
    const QChar c = source[i];
    if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
      result += c;
      continue;
    }
    result += QLatin1Char('\n');
    if (i + 1 < source.size()) {
      const QChar next = source[i + 1];
      // Only a differing second character belongs to the same break, so CR LF LF gives two line
      // ends and LF LF keeps its blank line.
      if ((next == QLatin1Char('\r') || next == QLatin1Char('\n')) && next != c) ++i;
    }
  }
  return result;
}

QStyle::StandardPixmap IconOf(ULONG style) {
  switch (style & 0x00F0) {
    case MB_ICONQUESTION: return QStyle::SP_MessageBoxQuestion;
    case MB_ICONEXCLAMATION: return QStyle::SP_MessageBoxWarning;
    case MB_ICONASTERISK: return QStyle::SP_MessageBoxInformation;
    case MB_ICONHAND: return QStyle::SP_MessageBoxCritical;
    // SP_CustomBase stands for "no icon" here; the constructor tests for it and leaves the icon
    // label out.
    default: return QStyle::SP_CustomBase;
  }
}

// Runs for one exec(). A button, reject() and a recorded answer all end it through done() with the
// result as the code, which exec() then returns to WinMessageBox.
class MessageBoxDialog final : public QDialog {
 public:
  MessageBoxDialog(QWidget* owner, const QString& caption, const QString& text, ULONG id, ULONG style,
                   size_t record)
      : QDialog(owner), id_(id), record_(record), buttons_(ButtonsOf(style)) {
    setObjectName(QString::number(id));
    setWindowTitle(caption);
    setModal(true);
    closeResult_ = CloseResult(buttons_);
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    if (IconOf(style) != QStyle::SP_CustomBase) {
      auto* icon = new QLabel(this);
      icon->setObjectName(QStringLiteral("icon"));
      icon->setPixmap(this->style()->standardIcon(IconOf(style)).pixmap(32, 32));
      icon->setAlignment(Qt::AlignTop);
      body->addWidget(icon);
    }
    auto* message = new QLabel(text, this);
    message->setObjectName(QStringLiteral("text"));
    message->setTextFormat(Qt::PlainText);
    // Long lines wrap, as in OS/2's boxes, instead of making the box as wide
    // as the screen; short texts still get a box of a readable width.
    int longest = 0;
    // BoxText has left LF as the only line break, so each piece measured here is one line as
    // shown.
    for (const QString& line : text.split(QLatin1Char('\n')))
      longest = std::max(longest, message->fontMetrics().horizontalAdvance(line));
    message->setWordWrap(true);
    // A longest line of 100 pixels gives 108, raised to 200; 300 gives 308; 600 gives 608, cut to
    // 480, and the text wraps.
    message->setMinimumWidth(std::clamp(longest + 8, kMinimumTextWidth, kMaximumTextWidth));
    body->addWidget(message, 1);
    layout->addLayout(body);
    auto* row = new QHBoxLayout;
    row->addStretch();
    const size_t defaultIndex = DefaultButtonIndex(style, buttons_.size());
    for (size_t i = 0; i < buttons_.size(); ++i) AddButton(row, buttons_[i], i == defaultIndex);
    if (style & MB_HELP) AddHelpButton(row);
    row->addStretch();
    layout->addLayout(row);
  }

  // Esc and the title bar's Close arrive here. QDialog's own reject() would end with 0, which is
  // no MBID value.
  void reject() override { done(static_cast<int>(closeResult_)); }

 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    // Waits for the event loop of exec(): done() called while the box is still being shown would
    // come before that loop exists and could not end it. With no answer the box stays open for the
    // user.
    QTimer::singleShot(0, this, [this] {
      if (std::optional<ULONG> answer = internal::AnswerBox(record_)) done(static_cast<int>(*answer));
    });
  }

 private:
  void AddButton(QHBoxLayout* row, const ButtonSpec& spec, bool isDefault) {
    auto* button = new QPushButton(QtText(spec.text), this);
    button->setObjectName(QString::number(spec.result));
    // Copied for the lambda, which runs long after the spec reference has gone out of scope.
    const ULONG result = spec.result;
    connect(button, &QPushButton::clicked, this, [this, result] { done(static_cast<int>(result)); });
    row->addWidget(button);
    if (isDefault) {
      button->setDefault(true);
      button->setFocus();
    }
  }

  void AddHelpButton(QHBoxLayout* row) {
    auto* button = new QPushButton(QtText("Help"), this);
    button->setObjectName(QString::number(MBID_HELP));
    // Push buttons in a QDialog are auto-default, so a focused Help button would otherwise take
    // Enter away from the default answer.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this] {
      const HWND help = internal::HelpInstanceFor(parentWidget());
      if (help != NULLHANDLE) WinSendMsg(help, HM_DISPLAY_HELP, MPFROMLONG(id_), MPFROMLONG(HM_RESOURCEID));
    });
    row->addWidget(button);
  }

  ULONG id_;
  // The index RecordBox gave out, with which showEvent asks for an answer.
  size_t record_;
  std::vector<ButtonSpec> buttons_;
  ULONG closeResult_ = MBID_CANCEL;
};

}  // namespace

}  // namespace os2::pm

ULONG WinMessageBox(HWND, HWND owner, PCSZ text, PCSZ caption, ULONG id, ULONG style) {
  using namespace os2::pm;
  const std::vector<ButtonSpec> buttons = ButtonsOf(style);
  if (buttons.empty() || !internal::OnMainThread() || !WindowSessionOpen()) return MBID_ERROR;
  const QString title = caption != nullptr ? QtPlainText(caption) : QStringLiteral("Error");
  // Recorded before the box opens, because the dialog needs the index; the text goes in before
  // BoxText changes its line breaks.
  const size_t record = internal::RecordBox({id, title.toStdString(), text != nullptr ? text : "", style, 0});
  // The record still gets its result, the same one that closing the box would give.
  if (EndRequested()) {
    internal::RecordBoxResult(record, CloseResult(buttons));
    return CloseResult(buttons);
  }
  QWidget* ownerWidget = owner == HWND_DESKTOP ? nullptr : WidgetOf(owner);
  MessageBoxDialog box(ownerWidget, title, BoxText(text), id, style, record);
  const ULONG result = static_cast<ULONG>(box.exec());
  internal::RecordBoxResult(record, result);
  return result;
}
