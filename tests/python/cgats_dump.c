/* SPDX-License-Identifier: MIT */
/* Prints a CGATS file as Little CMS reads it, one item per line, for the Python suite to
 * compare files by: "sheet TYPE", "keyword NAME VALUE" for each keyword in file order,
 * "field NAME" for each field, then "set N FIELD TEXT NUMBER" for every value (NUMBER as
 * Little CMS converts the text). Exits 1 when Little CMS cannot read the file. */
#include <lcms2.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    cmsHANDLE it8 = cmsIT8LoadFromFile(NULL, argv[1]);
    if (it8 == NULL) {
        fprintf(stderr, "%s: Little CMS cannot read it\n", argv[1]);
        return 1;
    }
    printf("sheet %s\n", cmsIT8GetSheetType(it8));
    char** names = NULL;
    const cmsUInt32Number keywords = cmsIT8EnumProperties(it8, &names);
    for (cmsUInt32Number i = 0; i < keywords; ++i) {
        const char* value = cmsIT8GetProperty(it8, names[i]);
        printf("keyword %s %s\n", names[i], value ? value : "");
    }
    char** fields = NULL;
    const int count = cmsIT8EnumDataFormat(it8, &fields);
    for (int f = 0; f < count; ++f) {
        printf("field %s\n", fields[f]);
    }
    const int sets = (int)cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS");
    for (int s = 0; s < sets; ++s) {
        for (int f = 0; f < count; ++f) {
            const char* text = cmsIT8GetDataRowCol(it8, s, f);
            printf("set %d %s %s %.6f\n", s, fields[f], text ? text : "",
                   cmsIT8GetDataRowColDbl(it8, s, f));
        }
    }
    cmsIT8Free(it8);
    return 0;
}
