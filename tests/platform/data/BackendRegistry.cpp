#include "Backends.h"

std::unique_ptr<Backend> MakeMemoryBackend();

std::unique_ptr<Backend> MakeBackend(const std::string& name)
{
    if (name == "memory")
        return MakeMemoryBackend();
    return nullptr;
}

std::vector<std::string> BackendNames()
{
    return {"memory"};
}
