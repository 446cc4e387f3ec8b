#include "product_information.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "pm/windows.h"
#include "prf/prf.h"
#include "suite_pictures.h"
#include "window_helpers.h"

namespace common {

namespace {

using os2::pm::QtPlainText;

constexpr ULONG kProductDialog = 1100;
constexpr ULONG kProductBitmap = 1103;

LONG LogoDisplayTime() { return PrfQueryProfileInt(HINI_PROFILE, "PM_ControlPanel", "LogoDisplayTime", -1); }

QLabel* CentredLabel(QWidget* parent, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignHCenter);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QLabel* NameLine(QWidget* parent, const QString& name) {
  QLabel* line = CentredLabel(parent, name);
  QFont bold = line->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.4);
  line->setFont(bold);
  return line;
}

QHBoxLayout* OkRow(QDialog* dialog) {
  auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
  ok->setObjectName(QString::number(DID_OK));
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addStretch();
  return row;
}

void BuildDialog(QDialog& dialog, const ProductText& text) {
  const QString name = QtPlainText(text.name);
  const QString title = QtPlainText(text.title);
  dialog.setObjectName(QString::number(kProductDialog));
  dialog.setWindowTitle(name);
  dialog.setModal(true);
  auto* layout = new QVBoxLayout(&dialog);
  QLabel* bitmap = CentredLabel(&dialog, {});
  bitmap->setObjectName(QString::number(kProductBitmap));
  bitmap->setPixmap(ProductBitmap());
  layout->addWidget(bitmap);
  layout->addWidget(NameLine(&dialog, name));
  layout->addWidget(CentredLabel(&dialog, title.compare(name, Qt::CaseInsensitive) == 0 ? QString() : title));
  layout->addWidget(CentredLabel(&dialog, QtPlainText(text.versionLine)));
  layout->addLayout(OkRow(&dialog));
  dialog.setMinimumWidth(260);
  dialog.adjustSize();
}

}  // namespace

void ShowProductInformation(QWidget* owner, const ProductText& text, ProductForm form) {
  const LONG logoTime = form == ProductForm::StartUp ? LogoDisplayTime() : -1;
  if (logoTime == 0) return;
  QDialog dialog(owner);
  BuildDialog(dialog, text);
  TrimSystemMenu(&dialog);
  CentreWindow(&dialog);
  if (logoTime > 0) QTimer::singleShot(logoTime, &dialog, &QDialog::accept);
  os2::pm::RunModalDialog(dialog);
}

}  // namespace common
