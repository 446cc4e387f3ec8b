/*
 * Builds the product box as a local dialog, runs it modally and returns once it is closed,
 * ignoring how it was closed. At start-up a display time from the system profile can suppress the
 * box or close it by timer.
 */
#include "product_information.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "dialog_parts.h"
#include "icons.h"
#include "engine/strings.h"
#include "pm_calls.h"
#include "window_helpers.h"
#include "prf/prf.h"
#include "window_texts.h"

namespace wddesk::windows {

namespace {

QLabel* CentredLabel(QWidget* parent, const QString& text, ULONG id = 0) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignHCenter);
  if (id) label->setObjectName(IdName(id));
  return label;
}

}  // namespace

void ShowProductInformation(QWidget* owner, std::string_view versionLine, ProductForm form) {
  const LONG logoTime =
      form == ProductForm::StartUp ? PrfQueryProfileInt(HINI_PROFILE, "PM_ControlPanel", "LogoDisplayTime", -1) : -1;
  if (logoTime == 0) return;

  const QString name = StringText(kStrProductName, 80);
  const QString title = StringText(kStrProductTitle, 80);
  WddeskDialog dialog(owner, 1100, name);
  auto* layout = new QVBoxLayout(&dialog);
  auto* bitmap = CentredLabel(&dialog, {}, 1103);
  bitmap->setPixmap(ProductBitmap());
  layout->addWidget(bitmap);
  QLabel* first = CentredLabel(&dialog, name);
  QFont bold = first->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.4);
  first->setFont(bold);
  layout->addWidget(first);
  // A title that equals the name apart from case is not shown twice; the empty label keeps its row
  // in the layout.
  layout->addWidget(CentredLabel(&dialog, title.compare(name, Qt::CaseInsensitive) == 0 ? QString() : title));
  layout->addWidget(CentredLabel(&dialog, FromLocal8(std::string(versionLine))));
  auto* buttons = ButtonRow(&dialog, {{"OK", 1}});
  buttons->insertStretch(0);
  layout->addLayout(buttons);
  dialog.ConnectButtons(0);
  dialog.setMinimumWidth(260);
  dialog.adjustSize();
  TrimSystemMenu(&dialog);
  // Centring comes after adjustSize because it depends on the final size.
  CentreWindow(&dialog);
  // Started before RunDialog, which blocks until the box closes. A time of 3000 presses OK after
  // three seconds; if the user is quicker, the timer is dropped with the dialog.
  if (logoTime > 0) QTimer::singleShot(logoTime, &dialog, &QDialog::accept);
  RunDialog(dialog);
}

}  // namespace wddesk::windows
