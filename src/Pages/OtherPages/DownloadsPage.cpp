#include "DownloadsPage.h"

#include "Pages/OtherPages/MainPage.h"
#include "converters/ValueConverters.h"
#include "playback/DownloadTrackHelper.h"
#include "service/Lists.h"

namespace Zandole {

using Helpers::DownloadTrackHelper;
using platform::BackgroundTransferStatus;
using SDK::Data::AudioTracksPtr;

namespace {

// A cancelled download is marked Canceled once its record has left the running
// downloads, as the track lists' own cancel does: the same record stands in those lists,
// whose rows would otherwise go on offering to cancel a transfer that no longer runs.
// Marking it only after it has left keeps a late progress report (which looks records
// up in the running downloads) from setting it back to Running.
void markCanceled(const AudioTracksPtr& track) {
    if (track && track->DownloadStatus() != BackgroundTransferStatus::Completed)
        track->setDownloadStatus(BackgroundTransferStatus::Canceled);
}

// Cancel-all empties the running downloads once the transfers are cancelled, which
// happens later on the UI thread. Until the list is empty, every record that leaves it
// is marked; one that completes meanwhile leaves it as Completed and keeps that.
void markCanceledOnRemoval() {
    static QMetaObject::Connection watching;
    if (watching)
        return;
    Data::TrackCollection& running = Data::Lists::ActiveDownloads();
    watching = QObject::connect(&running, &Data::TrackCollection::rowsAboutToBeRemoved, &running,
                                [&running](const QModelIndex&, int first, int last) {
                                    for (int row = first; row <= last; ++row)
                                        markCanceled(running.at(row));
                                    if (first == 0 && last == running.count() - 1)
                                        QObject::disconnect(watching);
                                });
}

} // namespace

DownloadsPage::DownloadsPage() {
    DownloadsList.setItemsSource(QVariant::fromValue(static_cast<QObject*>(&Data::Lists::ActiveDownloads())));
}

QUrl DownloadsPage::viewSource() const {
    return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/OtherPages/DownloadsPage.qml"));
}

void DownloadsPage::OnNavigatedTo(const platform::NavigationEventArgs&) {
    if (MainPage* shell = MainPage::rootMainPage())
        shell->ViewModel.GetSelected(-1, QStringLiteral("ЗАГРУЗКИ"));
    setDataContext(&Data::Lists::ActiveDownloads());
}

void DownloadsPage::setDataContext(Data::TrackCollection* context) {
    disconnect(m_countBinding);
    m_dataContext = context;
    if (context)
        m_countBinding = connect(context, &Data::TrackCollection::countChanged, this,
                                 &DownloadsPage::updateCountBindings);
    updateCountBindings();
    emit DataContextChanged();
}

void DownloadsPage::updateCountBindings() {
    const int count = m_dataContext ? m_dataContext->count() : 0;
    TitleDownloadCount.setText(DownloadCountTitleConverter::Convert(count).toString());
    CancleDownloadsButton.setVisibility(static_cast<platform::Visibility>(
        Converters::DownloadCountButtonConverter::Convert(count).toInt()));
}

void DownloadsPage::DownloadCancle_Click(QObject* dataContext) {
    // The view hands over the row's record; the shared record is the list's entry.
    Data::TrackCollection& running = Data::Lists::ActiveDownloads();
    for (const AudioTracksPtr& track : running.items()) {
        if (track.get() == dataContext) {
            const AudioTracksPtr record = track;
            DownloadTrackHelper::CancelTrackDownload(record);
            markCanceled(record);
            return;
        }
    }
}

void DownloadsPage::CancleDownloadsButton_Click() {
    if (!Data::Lists::ActiveDownloads().isEmpty())
        markCanceledOnRemoval();
    DownloadTrackHelper::CancelDownloads();
}

} // namespace Zandole
