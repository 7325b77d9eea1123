/*
 * Keeps one process-wide printer factory behind a mutex. CreatePrinterDevice copies the factory
 * under the lock and calls the copy after releasing it, so a factory may itself call
 * SetPrinterDeviceFactory; an empty factory yields null.
 */
#include "platform/gui/Printer.h"

#include <mutex>

namespace vp {

namespace {

std::mutex& FactoryLock()
{
    static std::mutex lock;
    return lock;
}

PrinterDeviceFactory& Factory()
{
    static PrinterDeviceFactory factory;
    return factory;
}

}  // namespace

QString PrinterDevice::PrinterName() const
{
    int index = PrinterIndex();
    QStringList names = Printers();
    // An index of -1 or one past the list gives an empty name.
    return index >= 0 && index < names.size() ? names[index] : QString();
}

std::unique_ptr<PrinterDevice> CreatePrinterDevice()
{
    PrinterDeviceFactory factory;
    {
        std::lock_guard guard(FactoryLock());
        factory = Factory();
    }
    return factory ? factory() : nullptr;
}

void SetPrinterDeviceFactory(PrinterDeviceFactory factory)
{
    std::lock_guard guard(FactoryLock());
    Factory() = std::move(factory);
}

}  // namespace vp
