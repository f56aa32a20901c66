/*
 * Queues message dialogs and answers each through a future. ShowAsync puts a copy of the dialog
 * and a promise into one entry and hands it to the host. The getters read the first entry, so
 * removing it brings up the next; choose() and dismissAll() remove entries, signal the change and
 * finish the promises.
 */
#include "MessageDialog.h"

#include <QPromise>

namespace platform {

struct DialogHost::Open {
    MessageDialog dialog;
    QPromise<int> promise;
};

MessageDialog::MessageDialog(QString content, QString title)
    : Content(std::move(content)), Title(std::move(title)) {}

QFuture<int> MessageDialog::ShowAsync() {
    auto open = std::shared_ptr<DialogHost::Open>(new DialogHost::Open{*this, QPromise<int>()});
    if (open->dialog.Commands.isEmpty())
        open->dialog.Commands.append({QStringLiteral("Закрыть"), {}});
    open->promise.start();
    // Taken before the entry is moved into the host, after which `open` is empty.
    QFuture<int> future = open->promise.future();
    DialogHost::instance().add(std::move(open));
    return future;
}

DialogHost& DialogHost::instance() {
    static DialogHost host;
    return host;
}

QString DialogHost::content() const { return m_open.isEmpty() ? QString() : m_open.first()->dialog.Content; }

QString DialogHost::title() const { return m_open.isEmpty() ? QString() : m_open.first()->dialog.Title; }

QStringList DialogHost::commands() const {
    QStringList labels;
    if (!m_open.isEmpty())
        for (const UICommand& command : m_open.first()->dialog.Commands)
            labels.append(command.Label);
    return labels;
}

void DialogHost::add(std::shared_ptr<Open> dialog) {
    m_open.append(std::move(dialog));
    emit changed();
}

void DialogHost::choose(int index) {
    if (m_open.isEmpty())
        return;
    // Removed before its command runs, so a command that opens or answers a dialog meets only the
    // remaining queue.
    std::shared_ptr<Open> open = m_open.takeFirst();
    emit changed();
    if (index >= 0 && index < open->dialog.Commands.size() && open->dialog.Commands[index].Invoked)
        open->dialog.Commands[index].Invoked();
    // An index outside the commands runs nothing but is still passed on as the result.
    open->promise.addResult(index);
    open->promise.finish();
}

void DialogHost::dismissAll() {
    const auto open = std::exchange(m_open, {});
    emit changed();
    for (const auto& dialog : open) {
        // No command has index -1, so the waiting code can tell a dismissal from a choice.
        dialog->promise.addResult(-1);
        dialog->promise.finish();
    }
}

} // namespace platform
