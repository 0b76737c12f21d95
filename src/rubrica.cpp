// rubrica: files two persons by surname, lists them and looks one up.
#include "Rubrica.h"

#include <iostream>

#include "Persona.h"

int main() {
  const Persona primo("Pinco", "Pallino");
  const Persona secondo("Tizio", "Caio");

  Rubrica rubrica;
  aggiungi(rubrica, primo);
  aggiungi(rubrica, secondo);

  elenca(rubrica, std::cout);
  cerca(rubrica, "Pallino", std::cout);

  // A write that failed (a full disk, a closed stdout) must not end as a
  // success, or a script could not tell that nothing was printed.
  if (!std::cout.flush()) {
    std::cerr << "rubrica: errore di scrittura" << std::endl;
    return 1;
  }
  return 0;
}
