// The MTL reader: any bytes read without a fault, each material's maps named by one
// token each.
#include "FuzzInput.h"

#include "render/ObjLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static InputFile input;
    input.write(data, size);
    const std::vector<MtlRecord> records = readMtlFile(input.path());
    if (records.empty())
        fuzzFailure("no material at all; the last one is always kept");
    for (const MtlRecord& record : records)
        for (const std::string* name : {&record.name, &record.ambientMap, &record.diffuseMap, &record.specularMap,
                                        &record.normalMap, &record.alphaMap})
            for (char c : *name)
                if (c == ' ' || (c >= '\t' && c <= '\r'))
                    fuzzFailure("a name with a blank in it: '" + *name + "'");
    return 0;
}
