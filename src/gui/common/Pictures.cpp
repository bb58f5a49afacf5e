#include "common/Pictures.h"

#include <QString>
#include <map>

// Resources compiled into a static library must be registered by hand.
static void RegisterPictureResources() {
    Q_INIT_RESOURCE(pictures);
}

namespace korrin {

const QImage& Pictures::Load(int number) {
    static const bool registered = (RegisterPictureResources(), true);
    (void)registered;
    // Pictures are only ever touched from the GUI thread, so the cache needs no lock.
    static std::map<int, QImage> cache;
    auto found = cache.find(number);
    if (found == cache.end()) {
        const QString path = QStringLiteral(":/pictures/%1.png").arg(number);
        found = cache.emplace(number, QImage(path)).first;
    }
    return found->second;
}

} // namespace korrin
