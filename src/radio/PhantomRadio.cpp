#include "radio/PhantomRadio.h"
#include "platform/UserDefaults.h"

QVariantMap PhantomRadio::defaults()
{
    return {};
}

void PhantomRadio::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}
