/*
 * Opens menu entry 2 and loads the recommended tracks: the fetch and the extraction of its reply
 * form one callable, which LoadCatalogueList receives in place of a finished list.
 */
#include "RecomendedPage.h"

#include "service/GetXmlDataHelper.h"
#include "service/XmlExtractHelper.h"

namespace Zandole {

RecomendedPage::RecomendedPage() : CataloguePage(SourceNum) {}

QUrl RecomendedPage::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/AudioPages/RecomendedPage.qml")); }

void RecomendedPage::SelectMenuEntry() { SelectMenu(2, QStringLiteral("РЕКОМЕНДУЕМЫЕ")); }

void RecomendedPage::GetAudioListSource() {
    LoadCatalogueList([] { return SDK::XmlExtractHelper::AudioExtract(SDK::GetXmlDataHelper::GetRecomendedAudioContent()); });
}

} // namespace Zandole
