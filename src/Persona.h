// Persona: one person of the phone book, known by first name and surname.
#ifndef RUBRICA_PERSONA_H
#define RUBRICA_PERSONA_H

#include <string>
#include <utility>

class Persona {
 public:
  // Taken by value and moved in: callers pass temporaries, so nothing is
  // copied twice.
  Persona(std::string n, std::string c) : nome(std::move(n)), cognome(std::move(c)) {}

  std::string nome;
  std::string cognome;
};

#endif
