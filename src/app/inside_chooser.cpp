/*
 * Runs a modal dialog with a file system tree rooted at one folder and gives back the path of its
 * current row, or nothing when the dialog is cancelled or no row is current.
 */
#include "app/inside_chooser.h"

#include "app/alt_keys.h"
#include "app/qt_text.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vellmorn {

std::optional<std::string> choose_inside_folder(QWidget* parent, const std::string& title, const std::string& root) {
    QDialog dialog(parent);
    dialog.setWindowTitle(to_qstring(title));
    auto* rows = new QVBoxLayout(&dialog);
    rows->addWidget(new QLabel(QStringLiteral("Choose the file or folder to restore:")));
    auto* model = new QFileSystemModel(&dialog);
    // A link in a set is none the backup made: it is shown as it is, and a restore fails it.
    model->setResolveSymlinks(false);
    // Without Hidden and System the model would leave such entries out, and they could not be
    // chosen.
    model->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    const QModelIndex top = model->setRootPath(to_qstring(root));
    auto* tree = new QTreeView;
    tree->setModel(model);
    // The model still covers the whole file system; it is this root index that keeps the view
    // inside the folder.
    tree->setRootIndex(top);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->setObjectName(QStringLiteral("inside_tree"));
    rows->addWidget(tree, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    QPushButton* choose = buttons->addButton(QStringLiteral("&Restore This"), QDialogButtonBox::AcceptRole);
    choose->setEnabled(false);
    // Connected after setModel, which gives the tree a new selection model; a connection to the
    // earlier one would never enable the button.
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, &dialog,
                     [choose](const QModelIndex& current) { choose->setEnabled(current.isValid()); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    rows->addWidget(buttons);
    give_alt_keys(dialog);
    dialog.resize(560, 420);
    if (dialog.exec() != QDialog::Accepted || !tree->currentIndex().isValid()) return std::nullopt;
    // The current index may lie in any column, such as the size; filePath gives the row's path all
    // the same.
    return from_qstring(model->filePath(tree->currentIndex()));
}

}  // namespace vellmorn
