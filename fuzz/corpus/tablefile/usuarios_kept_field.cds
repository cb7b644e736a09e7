{
 "format": "Pulsim.Table",
 "version": 1,
 "table": "cdsUsuarios",
 "fields": [
  {
   "name": "CodigoUsuario",
   "type": "AutoInc",
   "size": 0,
   "readOnly": true,
   "required": false
  },
  {
   "name": "Nome",
   "type": "String",
   "size": 30,
   "readOnly": false,
   "required": false
  },
  {
   "name": "Apelido",
   "type": "String",
   "size": 10,
   "readOnly": false,
   "required": false
  }
 ],
 "indexes": [],
 "autoIncrement": 3,
 "rows": [
  [
   1,
   "maria",
   "m"
  ],
  [
   2,
   "Todos os usuários da máquina",
   null
  ]
 ]
}