#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform {

// One command of a message dialog; Invoked runs when the user picks it.
struct UICommand {
    QString Label;
    std::function<void()> Invoked;
};

// A message dialog drawn inside the window by the dialog host. ShowAsync finishes with
// the index of the command chosen (a dialog without commands gets one "Закрыть").
class MessageDialog {
public:
    explicit MessageDialog(QString content, QString title = {});

    QString Content;
    QString Title;
    QList<UICommand> Commands;

    QFuture<int> ShowAsync();
};

// The dialogs waiting to be answered, oldest first; the window shows the first one.
// Also the seam through which tests answer dialogs.
class DialogHost : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString content READ content NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QStringList commands READ commands NOTIFY changed)

public:
    static DialogHost& instance();

    bool isOpen() const { return !m_open.isEmpty(); }
    QString content() const;
    QString title() const;
    QStringList commands() const;
    int count() const { return static_cast<int>(m_open.size()); }

    // Answers the first open dialog with command `index`: its Invoked runs, then the
    // dialog closes and its ShowAsync finishes.
    Q_INVOKABLE void choose(int index);
    // Closes every open dialog without running a command (tests, shutdown).
    void dismissAll();

signals:
    void changed();

private:
    friend class MessageDialog;
    struct Open;
    void add(std::shared_ptr<Open> dialog);

    QList<std::shared_ptr<Open>> m_open;
};

} // namespace platform
