// Leaks one block on purpose: under memcheck, Memcheck.FindsALeak proves that leaks are caught.
int main() {
  int* volatile perso = new int(42);
  (void)perso;
  return 0;
}
