#include "demo/app/ErrorText.h"

#include "library/Vm3Const/VmError.h"
#include "platform/core/Errors.h"

#include <stdexcept>

QString ErrorText(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const vp::EPlatformError& e) {
        return e.Message();
    } catch (const EVmError& e) {
        return e.Message();
    } catch (const std::exception& e) {
        // Design errors and the rest carry their whole message, file and line included.
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}
