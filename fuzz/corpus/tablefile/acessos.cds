{
 "format": "Pulsim.Table",
 "version": 1,
 "table": "cdsAcessos",
 "fields": [
  {
   "name": "Codigo",
   "type": "AutoInc",
   "size": 0,
   "readOnly": true,
   "required": false
  },
  {
   "name": "Inicio",
   "type": "DateTime",
   "size": 0,
   "readOnly": false,
   "required": false
  },
  {
   "name": "Fim",
   "type": "DateTime",
   "size": 0,
   "readOnly": false,
   "required": false
  },
  {
   "name": "Custo",
   "type": "Float",
   "size": 0,
   "readOnly": false,
   "required": false
  },
  {
   "name": "Economia",
   "type": "Float",
   "size": 0,
   "readOnly": false,
   "required": false
  },
  {
   "name": "Duracao",
   "type": "Float",
   "size": 0,
   "readOnly": false,
   "required": false
  },
  {
   "name": "Pulsos",
   "type": "Integer",
   "size": 0,
   "readOnly": false,
   "required": false
  },
  {
   "name": "Usuario",
   "type": "String",
   "size": 30,
   "readOnly": false,
   "required": false
  }
 ],
 "indexes": [
  {
   "name": "cdsAcessosIndex1",
   "field": "Inicio",
   "descending": true
  }
 ],
 "autoIncrement": 4,
 "rows": [
  [
   1,
   46000.5,
   46000.5208333333,
   0.49,
   0.12,
   0.0208333333,
   5,
   "maria"
  ],
  [
   2,
   46001.875,
   46001.9,
   0.25,
   0,
   0.025,
   2,
   "joão"
  ],
  [
   3,
   46002.1,
   null,
   null,
   null,
   null,
   null,
   null
  ]
 ]
}