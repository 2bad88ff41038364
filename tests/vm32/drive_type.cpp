// The type Windows gives a drive (GetDriveType), for the disc stage to know that its D: is a CD-ROM drive.
// usage: drive_type D:\   prints the drive, the type's number and name; exit code 0 for a CD-ROM drive, 1 otherwise.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv)
{
    const char* root = argc > 1 ? argv[1] : "D:\\";
    const UINT type = GetDriveTypeA(root);
    static const char* const names[] = {"unknown", "no root folder", "removable", "fixed", "remote", "cdrom", "ramdisk"};
    std::printf("%s %u %s\n", root, type, type < sizeof names / sizeof names[0] ? names[type] : "?");
    return type == DRIVE_CDROM ? 0 : 1;
}
