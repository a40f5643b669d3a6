// A tavio-paper of another version: its export has another name, so
// tavio-cli must take it for a missing one and never call into it.
extern "C" __attribute__((visibility("default"))) int tavio_write_paper_1(const void*) {
  return 1;
}
