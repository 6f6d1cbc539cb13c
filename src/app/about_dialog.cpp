/*
 * Builds a small fixed-size dialog: a group box holding the version line in bold, with an OK
 * button under it. The constructor makes every widget, wires the button to dismiss(), and sizes
 * the dialog last, because sizeHint() can only count what the layouts already hold.
 */
#include "app/about_dialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarrion {
namespace {

// The dialog's client area in twips: 3765 by 1545.
constexpr int kWidthTwips = 3765;
constexpr int kHeightTwips = 1545;
constexpr int kTwipsPerInch = 1440;

// Multiplies before dividing, so integer division loses less than one pixel: 3765 twips at 96 dpi
// give 361440 / 1440 = 251, and 1545 give 103.
int pixels(int twips, int dpi) { return twips * dpi / kTwipsPerInch; }

}  // namespace

QString aboutVersionLine() { return QStringLiteral("Quarrion Version ") + QStringLiteral(QUARRION_VERSION); }

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Quarrion"));
    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    versionLabel_ = new QLabel(aboutVersionLine(), frame);
    versionLabel_->setObjectName(QStringLiteral("lbl0"));
    QFont bold = versionLabel_->font();
    bold.setBold(true);
    versionLabel_->setFont(bold);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(versionLabel_);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &AboutDialog::dismiss);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(ok, 0, Qt::AlignLeft);
    // At least the designed size; larger when the desktop's font needs it.
    const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    setMinimumSize(pixels(kWidthTwips, dpi), pixels(kHeightTwips, dpi));
    // Takes the larger of hint and minimum in each direction separately, then forbids resizing.
    setFixedSize(sizeHint().expandedTo(minimumSize()));
}

void AboutDialog::dismiss() { accept(); }

}  // namespace quarrion
