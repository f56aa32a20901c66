#pragma once

#include "platform/Elements.h"
#include "platform/Page.h"
#include "service/TrackCollection.h"

#include <QPointer>
#include <QQmlEngine>

namespace Zandole {

// The running downloads with their progress, a cancel button per row and one that
// cancels them all. The page keeps nothing of its own: the rows are the records of
// Lists::ActiveDownloads() and follow their progress members; the cancel operations are
// the download helper's.
class DownloadsPage : public platform::Page {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(platform::ListViewState* DownloadsList READ downloadsList CONSTANT)
    Q_PROPERTY(platform::TextBlock* TitleDownloadCount READ titleDownloadCount CONSTANT)
    Q_PROPERTY(platform::UIElement* CancleDownloadsButton READ cancleDownloadsButton CONSTANT)
    Q_PROPERTY(Data::TrackCollection* DataContext READ DataContext NOTIFY DataContextChanged)

public:
    DownloadsPage();
    QUrl viewSource() const override;

    platform::ListViewState DownloadsList;
    // The count line and the cancel-all button follow the count of the data context.
    platform::TextBlock TitleDownloadCount;
    platform::UIElement CancleDownloadsButton;

    // The list the count line and the cancel-all button are bound to; null until the
    // page is navigated to.
    Data::TrackCollection* DataContext() const { return m_dataContext.data(); }

    // A row's cancel button; `dataContext` is the row's record.
    Q_INVOKABLE void DownloadCancle_Click(QObject* dataContext);
    Q_INVOKABLE void CancleDownloadsButton_Click();

signals:
    void DataContextChanged();

protected:
    void OnNavigatedTo(const platform::NavigationEventArgs& e) override;

private:
    void setDataContext(Data::TrackCollection* context);
    void updateCountBindings();

    platform::ListViewState* downloadsList() { return &DownloadsList; }
    platform::TextBlock* titleDownloadCount() { return &TitleDownloadCount; }
    platform::UIElement* cancleDownloadsButton() { return &CancleDownloadsButton; }

    QPointer<Data::TrackCollection> m_dataContext;
    QMetaObject::Connection m_countBinding;
};

} // namespace Zandole
