#include "pm/help_window.h"

#include <QListView>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace os2::pm::internal {

namespace {

constexpr int kPanelRole = Qt::UserRole + 1;

// The help manager's own "Using help" panel.
const char* const kUsingHelpText =
    "<h3>Using help</h3>"
    "<p>Help explains the window you are working in. Press F1, or choose a Help button, to see the "
    "help for the control that has the focus; when it has none of its own, the help for the whole "
    "window appears.</p>"
    "<p><b>Contents</b> lists the topics of the program's help in the order of its chapters. "
    "Double-click a topic to read it.</p>"
    "<p><b>Index</b> lists the words the topics deal with, in alphabetical order. Double-click a "
    "word to read the topic that explains it.</p>"
    "<p>Underlined words in a topic lead to related topics: click one to read it. The Contents "
    "and Index tabs bring you back to the lists.</p>"
    "<p>Close the help window when you are done; it opens again with the next request for help.</p>";

QString ToHtml(const HelpPanel& panel) {
  QString html = QStringLiteral("<h3>") + QtPlainText(panel.title).toHtmlEscaped() + QStringLiteral("</h3><p>");
  bool paragraphOpen = true;
  for (const std::string& line : panel.lines) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) {
      if (paragraphOpen) html += QStringLiteral("</p>");
      paragraphOpen = false;
      continue;
    }
    if (!paragraphOpen) html += QStringLiteral("<p>");
    paragraphOpen = true;
    for (const HelpTextPiece& piece : SplitHelpLine(line).value_or(std::vector<HelpTextPiece>{})) {
      const QString text = QtPlainText(piece.text).toHtmlEscaped();
      if (piece.link == 0) html += text;
      else html += QStringLiteral("<a href=\"%1\">%2</a>").arg(piece.link).arg(text);
    }
    html += QLatin1Char(' ');
  }
  if (paragraphOpen) html += QStringLiteral("</p>");
  return html;
}

}  // namespace

HelpWindow::HelpWindow(const HelpLibrary& library, std::function<void(USHORT panel)> open)
    : QDialog(nullptr, Qt::Window), open_(std::move(open)) {
  setObjectName(QStringLiteral("help"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  resize(560, 420);
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("views"));
  contents_ = new QTreeView(this);
  contents_->setObjectName(QStringLiteral("contents"));
  contents_->setHeaderHidden(true);
  contents_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  contents_->setModel(&contentsModel_);
  index_ = new QListView(this);
  index_->setObjectName(QStringLiteral("index"));
  index_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  index_->setModel(&indexModel_);
  panelView_ = new QTextBrowser(this);
  panelView_->setObjectName(QStringLiteral("panel"));
  panelView_->setOpenLinks(false);
  tabs_->addTab(contents_, QStringLiteral("Contents"));
  tabs_->addTab(index_, QStringLiteral("Index"));
  tabs_->addTab(panelView_, QString());
  layout->addWidget(tabs_);
  FillContents(library);
  FillIndex(library);

  auto openChosen = [this](const QModelIndex& index) {
    const QVariant panel = index.data(kPanelRole);
    if (panel.isValid()) open_(static_cast<USHORT>(panel.toUInt()));
  };
  connect(contents_, &QAbstractItemView::activated, this, openChosen);
  connect(index_, &QAbstractItemView::activated, this, openChosen);
  connect(panelView_, &QTextBrowser::anchorClicked, this,
          [this](const QUrl& link) { open_(static_cast<USHORT>(link.toString().toUInt())); });
}

void HelpWindow::FillContents(const HelpLibrary& library) {
  std::vector<QStandardItem*> parents{contentsModel_.invisibleRootItem()};
  for (const HelpPanel& panel : library.panels) {
    if (panel.level <= 0) continue;
    auto* item = new QStandardItem(QtPlainText(panel.title));
    item->setData(panel.id, kPanelRole);
    const size_t depth = std::min<size_t>(static_cast<size_t>(panel.level), parents.size());
    parents.resize(depth);
    parents.back()->appendRow(item);
    parents.push_back(item);
  }
  contents_->expandAll();
}

void HelpWindow::FillIndex(const HelpLibrary& library) {
  struct Term {
    QString text;
    USHORT panel;
  };
  std::vector<Term> terms;
  for (const HelpPanel& panel : library.panels)
    for (const std::string& term : panel.indexTerms) terms.push_back({QtPlainText(term), panel.id});
  std::stable_sort(terms.begin(), terms.end(),
                   [](const Term& a, const Term& b) { return a.text.compare(b.text, Qt::CaseInsensitive) < 0; });
  for (size_t i = 0; i < terms.size(); ++i) {
    const bool shared = (i > 0 && terms[i - 1].text == terms[i].text) ||
                        (i + 1 < terms.size() && terms[i + 1].text == terms[i].text);
    QString text = terms[i].text;
    if (shared) text += QStringLiteral(" - ") + QtPlainText(library.Find(terms[i].panel)->title);
    auto* item = new QStandardItem(text);
    item->setData(terms[i].panel, kPanelRole);
    indexModel_.appendRow(item);
  }
}

void HelpWindow::Present(int tab, HelpView view) {
  view_ = view;
  tabs_->setCurrentIndex(tab);
  show();
  raise();
  activateWindow();
}

void HelpWindow::ShowContents() { Present(0, HelpView::Contents); }

void HelpWindow::ShowIndex() { Present(1, HelpView::Index); }

void HelpWindow::ShowPanel(const HelpPanel& panel, bool showId) {
  panel_ = panel.id;
  panelView_->setHtml(ToHtml(panel));
  panelView_->setProperty("panel", static_cast<uint>(panel.id));
  QString label = QtPlainText(panel.title);
  if (showId) label = QString::number(panel.id) + QStringLiteral(" - ") + label;
  tabs_->setTabText(2, label);
  Present(2, HelpView::Panel);
}

void HelpWindow::ShowUsingHelp() {
  panel_ = 0;
  panelView_->setHtml(QString::fromLatin1(kUsingHelpText));
  panelView_->setProperty("panel", 0u);
  tabs_->setTabText(2, QStringLiteral("Using help"));
  Present(2, HelpView::UsingHelp);
}

}  // namespace os2::pm::internal
