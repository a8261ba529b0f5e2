// A library without registration entry points.

extern "C" int installer_plain_module_answer()
{
    return 7;
}
